// Reads a PNG file chunk by chunk into its bit image, stopping at the first
// fault with a Fault (fault.h) that names it.
#pragma once

#include <cstddef>

#include "bit_image.h"
#include "byte_source.h"
#include "image_data_decoder.h"
#include "image_data_replay.h"

namespace dotsmith::png {

// `windowSize`: the decompressor's room (see kImageDataWindow); only tests change it.
BitImage ReadPng(ByteSource& source, std::size_t windowSize = kImageDataWindow);

// As ReadPng, keeping what it takes to read the image data once more (see rgba_rows.h).
struct DecodedPng {
  BitImage bits;
  ImageDataReplay replay;
};
DecodedPng ReadPngWithReplay(ByteSource& source, std::size_t windowSize = kImageDataWindow);

}  // namespace dotsmith::png
