// Decoding files in memory as the tests need it.
#pragma once

#include <string>

#include "png/pixels/bit_image.h"
#include "png/png_reader.h"
#include "tests/support/failure_line.h"
#include "tests/support/png_builder.h"

namespace testing_support {

// Decodes a file held in memory, asking the system whether each chunk's
// memory could be had unless told otherwise; a fault leaves as png::Fault.
dotsmith::png::BitImage Decode(const Bytes& file);
dotsmith::png::BitImage Decode(const Bytes& file, dotsmith::png::MemoryCheck canObtain);

// The image's pixels, one text line of '0' and '1' per row.
std::string BitsOf(const dotsmith::png::BitImage& image);

// The failure line of decoding the file, or kNoFailure when it loads.
std::string DecodeVerdict(const Bytes& file);
std::string DecodeVerdict(const Bytes& file, dotsmith::png::MemoryCheck canObtain);

}  // namespace testing_support
