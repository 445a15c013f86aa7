/* Places the array of the generated logo.c, left as Dotsmith wrote it, in flash. */
extern const unsigned char logo[1024];
#define unsigned const unsigned
#include "logo.c"
