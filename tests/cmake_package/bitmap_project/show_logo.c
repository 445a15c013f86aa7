/* Prints the bitmap as text: '#' for a set pixel, '.' for a clear one. */
#include <stdio.h>

#include "logo.h"

int main(void) {
  for (int y = 0; y < LOGO_HEIGHT; ++y) {
    for (int x = 0; x < LOGO_WIDTH; ++x) {
      putchar(logo[y * LOGO_STRIDE + x / 8] & (0x80 >> (x % 8)) ? '#' : '.');
    }
    putchar('\n');
  }
  return 0;
}
