// Decoding files in memory as the tests need it, and the failure line a user
// would read for whatever a piece of code throws.
#pragma once

#include <functional>
#include <string>

#include "png/bit_image.h"
#include "png/png_reader.h"
#include "png_builder.h"

namespace testing_support {

// Decodes a file held in memory, asking the system whether each chunk's
// memory could be had unless told otherwise; a fault leaves as png::Fault.
dotsmith::png::BitImage Decode(const Bytes& file);
dotsmith::png::BitImage Decode(const Bytes& file, dotsmith::png::MemoryCheck canObtain);

// The image's pixels, one text line of '0' and '1' per row.
std::string BitsOf(const dotsmith::png::BitImage& image);

// The failure line (class name, ": ", message as 8-bit text) of what
// `action` throws, a reader fault named as the program names it; kNoFailure
// when it returns. Used as EXPECT_EQ(FailureLine([&] { ... }), "EClass: text").
inline const std::string kNoFailure = "(no failure)";
std::string FailureLine(const std::function<void()>& action);

// The failure line of decoding the file, or kNoFailure when it loads.
std::string DecodeVerdict(const Bytes& file);
std::string DecodeVerdict(const Bytes& file, dotsmith::png::MemoryCheck canObtain);

}  // namespace testing_support
