// The conversion: one PNG file in, the C file beside it out.
#pragma once

#include "platform/platform.h"

namespace dotsmith {

// Converts the image at `path` into `path` with the extension ".c". Every
// failure leaves as an exception of the Exception family.
void ProcessPNG(const platform::NativeString& path);

}  // namespace dotsmith
