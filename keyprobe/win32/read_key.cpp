// Windows: the console's own key reader, which ignores redirected standard input.

#include <conio.h>

#include "keyprobe/read_key.h"

namespace keyprobe {
namespace {
constexpr int kEscapeCode = 27;
}

int ReadKeyStatus() {
  // A two-code key (0 or 0xE0 first) has its second code left unread: the first decides.
  return _getch() == kEscapeCode ? kEscapeStatus : kOtherStatus;
}

}  // namespace keyprobe
