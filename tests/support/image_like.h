// Bytes that compress like an image's filtered rows, for the inflating tests.
#pragma once

#include <cstddef>

#include "tests/support/png_builder.h"

namespace testing_support {

// Filtered-row-like bytes: a gradient with noise and long runs of zero.
Bytes ImageLike(std::size_t size);

}  // namespace testing_support
