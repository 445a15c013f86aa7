// keyprobe: waits for one key; exit status 27 for Escape, 0 for anything else.
// Arguments are ignored on purpose, so main does not take them.

#include "keyprobe/read_key.h"

int main() {
  return keyprobe::ReadKeyStatus();
}
