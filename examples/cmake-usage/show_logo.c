/* Prints the bitmap as text: '#' for a set pixel, '.' for a clear one. */
#include <stdio.h>

/* The image's size comes from the build (LOGO_WIDTH, LOGO_HEIGHT); a row
   takes whole bytes, the last one padded. */
enum { LOGO_STRIDE = (LOGO_WIDTH + 7) / 8 };

/* Defined in logo.c, which the build generates from logo.png. */
extern unsigned char logo[LOGO_STRIDE * LOGO_HEIGHT];

int main(void) {
  for (int y = 0; y < LOGO_HEIGHT; ++y) {
    for (int x = 0; x < LOGO_WIDTH; ++x) {
      const unsigned char byte = logo[y * LOGO_STRIDE + x / 8];
      putchar(byte & (0x80 >> (x % 8)) ? '#' : '.');
    }
    putchar('\n');
  }
  return 0;
}
