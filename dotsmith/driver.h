// The converter's entry point and its one failure handler.
#pragma once

#include <vector>

#include "platform/platform.h"

namespace dotsmith {

// Converts the first non-empty argument, or prints the usage line; prints
// every failure as "ClassName: Message". Returns the process exit status.
int RunConverter(const std::vector<platform::NativeString>& arguments, platform::NativeStringView programName);

}  // namespace dotsmith
