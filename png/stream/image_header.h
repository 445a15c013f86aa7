// What the IHDR chunk says about the image, and what follows from it.
#pragma once

#include <cstdint>

namespace dotsmith::png {

enum class ColourType : std::uint8_t {
  Grey = 0,
  Truecolour = 2,
  Indexed = 3,
  GreyAlpha = 4,
  TruecolourAlpha = 6,
};

struct ImageHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t bitDepth = 0;
  std::uint8_t colourType = 0;
  bool interlaced = false;
};

// True for the colour type and bit depth pairs the reader decodes.
bool IsDecodable(std::uint8_t colourType, std::uint8_t bitDepth) noexcept;

// Bits that one pixel takes in a decoded row (decodable pairs only).
unsigned BitsPerPixel(const ImageHeader& header) noexcept;

// Bytes of one row of `width` pixels, the filter byte excluded.
std::uint64_t RowBytes(const ImageHeader& header, std::uint32_t width) noexcept;

}  // namespace dotsmith::png
