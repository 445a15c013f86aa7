// Decoding files in memory as the tests need it, and the failure line a user
// would read for whatever a piece of code throws.
#pragma once

#include <functional>
#include <string>

#include "png/bit_image.h"
#include "png_builder.h"

namespace testing_support {

// Decodes a file held in memory; a fault leaves as the reader's png::Fault.
dotsmith::png::BitImage Decode(const Bytes& file);

// The image's pixels, one text line of '0' and '1' per row.
std::string BitsOf(const dotsmith::png::BitImage& image);

// The failure line (class name, ": ", message as 8-bit text) of what
// `action` throws, a reader fault named as the program names it; kNoFailure
// when it returns. Used as EXPECT_EQ(FailureLine([&] { ... }), "EClass: text").
inline const std::string kNoFailure = "(no failure)";
std::string FailureLine(const std::function<void()>& action);

// The failure line of decoding the file, or kNoFailure when it loads.
std::string DecodeVerdict(const Bytes& file);

}  // namespace testing_support
