// The dotpack program: reads the command line, converts each input in turn
// and reports each failure on standard error.
#pragma once

#include <vector>

#include "platform/platform.h"

namespace dotpack {

// Exit status: 0, 1 when any input failed, 2 for a usage error or outputs
// that clash.
int RunDotpack(const std::vector<platform::NativeString>& arguments);

}  // namespace dotpack
