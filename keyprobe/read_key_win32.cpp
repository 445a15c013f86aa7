// Windows: the console's own key reader, which ignores redirected standard input.

#include <conio.h>

#include "read_key.h"

// The mingw-w64 runtime can expand wildcard arguments before main, which
// reads directories; keyprobe ignores its arguments, so switch that off.
extern "C" {
int _dowildcard = 0;
}

namespace keyprobe {
namespace {
constexpr int kEscapeCode = 27;
}

int ReadKeyStatus() {
  // A two-code key (0 or 0xE0 first) has its second code left unread: the first decides.
  return _getch() == kEscapeCode ? kEscapeStatus : kOtherStatus;
}

}  // namespace keyprobe
