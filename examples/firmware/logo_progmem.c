/* AVR: const alone still copies the array into RAM; PROGMEM keeps it in flash. */
#include <avr/pgmspace.h>
extern const unsigned char logo[1024] PROGMEM;
#define unsigned const unsigned
#include "logo.c"
