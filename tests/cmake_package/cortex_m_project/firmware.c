/* Uses both arrays, so that the linker keeps them. */
#include "icon.h"
#include "splash.h"

int main(void) {
  icon[0] ^= splash[0];
  return icon[0];
}
