/* 8051 (SDCC): __code places the array in code memory. */
extern __code unsigned char logo[1024];
#define unsigned __code unsigned
#include "logo.c"
