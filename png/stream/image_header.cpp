/*
 * Turns the raw colour type and bit depth of an IHDR chunk into a verdict, and a pixel width into
 * a row's byte count; RowBytes builds on BitsPerPixel, which expects a pair that IsDecodable
 * accepts.
 */
#include "png/stream/image_header.h"

namespace dotsmith::png {

bool IsDecodable(std::uint8_t colourType, std::uint8_t bitDepth) noexcept {
  switch (static_cast<ColourType>(colourType)) {
    case ColourType::Grey:
    case ColourType::Indexed:
      // 16-bit indices are decoded too: the high byte selects the entry.
      return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
    case ColourType::Truecolour:
    case ColourType::GreyAlpha:
    case ColourType::TruecolourAlpha:
      return bitDepth == 8 || bitDepth == 16;
  }
  // Reached by bytes that name no colour type, such as 1, 5 or 7.
  return false;
}

unsigned BitsPerPixel(const ImageHeader& header) noexcept {
  unsigned channels = 1;
  switch (static_cast<ColourType>(header.colourType)) {
    case ColourType::Grey:
    case ColourType::Indexed:
      channels = 1;
      break;
    case ColourType::GreyAlpha:
      channels = 2;
      break;
    case ColourType::Truecolour:
      channels = 3;
      break;
    case ColourType::TruecolourAlpha:
      channels = 4;
      break;
  }
  return channels * header.bitDepth;
}

std::uint64_t RowBytes(const ImageHeader& header, std::uint32_t width) noexcept {
  // The product is 64-bit, and adding 7 rounds up: 65535 pixels at 1 bit give 65542 / 8 = 8192
  // bytes.
  return (std::uint64_t{width} * BitsPerPixel(header) + 7) / 8;
}

}  // namespace dotsmith::png
