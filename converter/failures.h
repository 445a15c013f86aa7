// Building and raising the failures whose messages are made from values.
#pragma once

#include <string_view>

#include "exceptions.h"
#include "platform.h"

namespace dotsmith {

// Raises E with a fixed ASCII message.
template <class E>
[[noreturn]] void Raise(std::string_view message) {
  throw E(platform::FromAscii(message));
}

// "Invalid file name - %s" and the other texts of the I/O code table.
NativeString InOutErrorMessage(platform::ErrorCode code, platform::NativeStringView name);
[[noreturn]] void RaiseInOutError(platform::ErrorCode code, platform::NativeStringView name);

// The decompressor's result code as the failure text names it, e.g. "data error (-3)".
std::string_view ZlibResultDescription(int result);
[[noreturn]] void RaiseZlibError(int result);

// The open failure of the image file: its absolute path and the system's text.
[[noreturn]] void RaiseOpenError(platform::NativeStringView path, platform::ErrorCode code);

// The system's description of an error, without trailing blanks, control
// characters and full stops.
NativeString SysErrorMessage(platform::ErrorCode code);
NativeString WithoutTrailingBlanksAndFullStops(NativeString text);
NativeString ExpandFileName(platform::NativeStringView path);

}  // namespace dotsmith
