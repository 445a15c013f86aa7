// The failures of opening, reading and writing files, worded for people:
// what is wrong, in the system's own words where it has them, and what to
// do. The class stays Dotsmith's, for scripts that look for it.
#pragma once

#include "core/exceptions.h"
#include "platform/platform.h"

namespace dotpack {

// An input that cannot be opened: a folder, a pattern that matched
// nothing, or the system's reason; "-" is standard input. Raises EFOpenError.
[[noreturn]] void RaiseOpenFailure(const platform::NativeString& path, platform::ErrorCode code);

// An output that cannot be made or written: a folder, a missing folder on
// the way, or the system's reason; "-" is standard output. Raises EInOutError.
[[noreturn]] void RaiseWriteFailure(const platform::NativeString& path, platform::ErrorCode code);

}  // namespace dotpack
