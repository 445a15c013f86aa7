/* Prints each frame of the table as text, '#' for a set pixel and '.' for a
   clear one, and an empty line after each. */
#include <stdio.h>

#include "walk.h"

int main(void) {
  for (int i = 0; i < WALK_FRAMES; ++i) {
    for (int y = 0; y < WALK_HEIGHT; ++y) {
      for (int x = 0; x < WALK_WIDTH; ++x) {
        putchar(walk[i][y * WALK_STRIDE + x / 8] & (0x80 >> (x % 8)) ? '#' : '.');
      }
      putchar('\n');
    }
    putchar('\n');
  }
  return 0;
}
