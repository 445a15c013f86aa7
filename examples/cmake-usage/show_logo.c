/* Prints the bitmap as text: '#' for a set pixel, '.' for a clear one. */
#include <stdio.h>

enum { LOGO_WIDTH = 128, LOGO_HEIGHT = 64 };

/* Defined in logo.c, which the build generates from logo.png. */
extern unsigned char logo[LOGO_WIDTH / 8 * LOGO_HEIGHT];

int main(void) {
  for (int y = 0; y < LOGO_HEIGHT; ++y) {
    for (int x = 0; x < LOGO_WIDTH; ++x) {
      const unsigned char byte = logo[y * (LOGO_WIDTH / 8) + x / 8];
      putchar(byte & (0x80 >> (x % 8)) ? '#' : '.');
    }
    putchar('\n');
  }
  return 0;
}
