// Building and raising the converter's own failures whose messages are made from values.
#pragma once

#include <string_view>

#include "core/exceptions.h"
#include "platform/platform.h"

namespace dotsmith {

// "Invalid file name - %s" and the other texts of the I/O code table.
NativeString InOutErrorMessage(platform::ErrorCode code, platform::NativeStringView name);
[[noreturn]] void RaiseInOutError(platform::ErrorCode code, platform::NativeStringView name);

// The open failure of the image file: its absolute path and the system's
// description of the error.
[[noreturn]] void RaiseOpenError(platform::NativeStringView path, platform::ErrorCode code);

// A system description as the open failure shows it: without trailing
// blanks, control characters and full stops.
NativeString WithoutTrailingBlanksAndFullStops(NativeString text);

}  // namespace dotsmith
