// The one thing each platform provides: wait for a key and turn it into the exit status.
#pragma once

namespace keyprobe {

inline constexpr int kEscapeStatus = 27;
inline constexpr int kOtherStatus = 0;

// kEscapeStatus if the key was Escape; kOtherStatus for any other key and
// whenever there is no terminal to read from.
int ReadKeyStatus();

}  // namespace keyprobe
