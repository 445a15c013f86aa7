// A valid all-black 1-bit grey PNG of any size, built without holding its
// scanlines: zeros compress about 1000:1, so even 65535 x 65535 takes
// about half a megabyte.
#pragma once

#include <cstdint>

#include "tests/support/png_builder.h"

namespace testing_support {

Bytes AllBlackImage(std::uint32_t width, std::uint32_t height);

}  // namespace testing_support
