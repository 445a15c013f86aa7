// Reads a PNG file chunk by chunk into its bit image, stopping at the first
// fault with a Fault (fault.h) that names it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "png/image_data_decoder.h"
#include "png/pixels/bit_image.h"
#include "png/stream/byte_source.h"
#include "png/stream/image_data_replay.h"

namespace dotsmith::png {

// Whether a block of `bytes` bytes could be obtained right now. The reader
// asks before each chunk it reads whole, for the chunk's length plus one:
// a chunk that declares more than that fails as out of memory, not as damage.
using MemoryCheck = bool (*)(std::uint64_t bytes) noexcept;

// `windowSize`: the decompressor's room (see kInflateStride); only tests change it.
BitImage ReadPng(ByteSource& source, MemoryCheck canObtain, std::size_t windowSize = kInflateStride);

// As ReadPng, keeping what it takes to read the image data once more (see rgba_rows.h).
struct DecodedPng {
  BitImage bits;
  ImageDataReplay replay;
};
DecodedPng ReadPngWithReplay(ByteSource& source, MemoryCheck canObtain, std::size_t windowSize = kInflateStride);

}  // namespace dotsmith::png
