/*
 * Turns rows of samples into RGBA by one of three routes, picked by bit depth. Below 8 bits, a
 * table filled once in the constructor holds the finished colour of each value. At 8 bits, a tight
 * loop for the colour type does the work; 16-bit rows, and 8-bit rows with a transparent colour,
 * take the general loop in Expand. Grey and truecolour samples are mapped by gamma after reduction
 * to 8 bits; palette colours had theirs when the palette was read, and alpha gets none.
 */
#include "png/pixels/rgba_expander.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

namespace dotsmith::png {
namespace {

unsigned ChannelsOf(ColourType type) noexcept {
  switch (type) {
    case ColourType::Grey:
    case ColourType::Indexed:
      return 1;
    case ColourType::GreyAlpha:
      return 2;
    case ColourType::Truecolour:
      return 3;
    case ColourType::TruecolourAlpha:
      return 4;
  }
  return 1;
}

// Most photographs: the samples as they are, a byte of opacity added. Each
// pixel but the last is read as a word whose fourth byte, the next pixel's
// red, becomes the opacity.
void CopyOpaque(const std::uint8_t* row, std::uint32_t width, std::uint8_t* out) noexcept {
  std::uint32_t x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Written as x + 1 < width because width - 1 would wrap round for a width of 0. Stopping one
    // pixel early keeps the four-byte read inside the row.
    for (; x + 1 < width; ++x, row += 3, out += 4) {
      std::uint32_t pixel = 0;
      // memcpy, since a pixel every three bytes is mostly not aligned for a 32-bit load.
      std::memcpy(&pixel, row, sizeof pixel);
      pixel |= 0xFF000000U;
      std::memcpy(out, &pixel, sizeof pixel);
    }
  }
  for (; x < width; ++x, row += 3, out += 4) {
    out[0] = row[0];
    out[1] = row[1];
    out[2] = row[2];
    out[3] = 255;
  }
}

}  // namespace

// The colours are copied, so the table built here stays in step with them whatever the caller
// changes later. channels_ is worked out from type_, which must therefore stay declared before it.
RgbaExpander::RgbaExpander(const ImageColours& colours) noexcept
    : colours_(colours),
      type_(static_cast<ColourType>(colours.header.colourType)),
      depth_(colours.header.bitDepth),
      channels_(ChannelsOf(type_)) {
  if (depth_ >= 8) return;
  // Packed samples are grey or palette indices: one colour for each value.
  for (std::uint32_t value = 0; value < (1U << depth_); ++value) {
    auto& colour = packed_[value];
    if (type_ == ColourType::Indexed) {
      std::copy_n(colours_.paletteRgb.begin() + 3 * std::size_t{value}, 3, colour.begin());
      colour[3] = colours_.paletteAlpha[value];
    } else {
      colour[0] = colour[1] = colour[2] = colours_.samples[Reduced(value)];
      // The raw value is compared, not the scaled one: the transparent sample is kept at the
      // image's own depth. A grey one is stored with two zeros after it, hence the zeros here.
      colour[3] = IsTransparent(value, 0, 0) ? 0 : 255;
    }
  }
}

void RgbaExpander::ExpandPacked(const std::uint8_t* row, std::uint32_t width, std::uint8_t* out) const noexcept {
  const unsigned mask = (1U << depth_) - 1U;
  for (std::uint32_t x = 0; x < width; ++x, out += 4) {
    const std::size_t bit = std::size_t{x} * depth_;
    // Samples of 1, 2 or 4 bits never straddle two bytes, so one shift is enough. At depth 2,
    // pixel 5 starts at bit 10: byte 1, shifted right by 8 - 2 - 2 = 4.
    std::memcpy(out, packed_[(row[bit / 8] >> (8 - depth_ - bit % 8)) & mask].data(), 4);
  }
}

std::uint32_t RgbaExpander::Sample(std::span<const std::uint8_t> row, std::size_t index) const noexcept {
  if (depth_ == 16) return (std::uint32_t{row[2 * index]} << 8) | row[2 * index + 1];
  return row[index];
}

std::uint8_t RgbaExpander::Reduced(std::uint32_t sample) const noexcept {
  if (depth_ == 16) return static_cast<std::uint8_t>(sample >> 8);  // the low byte is dropped, not rounded
  if (depth_ == 8) return static_cast<std::uint8_t>(sample);
  // 255 divides evenly by 1, 3 and 15, so the scaling is exact: 2-bit values become 0, 85, 170 and
  // 255.
  return static_cast<std::uint8_t>(sample * 255U / ((1U << depth_) - 1U));
}

// Takes samples at full depth, before Reduced. With 16 bits, 0x1234 and 0x1235 both reduce to
// 0x12, yet only the one equal to the key is transparent.
bool RgbaExpander::IsTransparent(std::uint32_t first, std::uint32_t second, std::uint32_t third) const noexcept {
  const auto& key = colours_.transparentSamples;
  return key && first == (*key)[0] && second == (*key)[1] && third == (*key)[2];
}

bool RgbaExpander::ExpandBytes(const std::uint8_t* row, std::uint32_t width, std::uint8_t* out) const noexcept {
  const GammaTable& gamma = colours_.samples;
  // Tested only for grey and truecolour without alpha; the other types take opacity from their own
  // channel or the palette.
  const auto& key = colours_.transparentSamples;
  switch (type_) {
    case ColourType::Truecolour:
      if (key) return false;
      // CopyOpaque bypasses the table, so it gives the right colours only when the table changes
      // nothing.
      if (gamma.IsIdentity()) {
        CopyOpaque(row, width, out);
        return true;
      }
      for (std::uint32_t x = 0; x < width; ++x, row += 3, out += 4) {
        out[0] = gamma[row[0]];
        out[1] = gamma[row[1]];
        out[2] = gamma[row[2]];
        out[3] = 255;
      }
      return true;
    case ColourType::TruecolourAlpha:
      for (std::uint32_t x = 0; x < width; ++x, row += 4, out += 4) {
        out[0] = gamma[row[0]];
        out[1] = gamma[row[1]];
        out[2] = gamma[row[2]];
        out[3] = row[3];
      }
      return true;
    case ColourType::Grey:
      if (key) return false;
      for (std::uint32_t x = 0; x < width; ++x, ++row, out += 4) {
        out[0] = out[1] = out[2] = gamma[row[0]];
        out[3] = 255;
      }
      return true;
    case ColourType::GreyAlpha:
      for (std::uint32_t x = 0; x < width; ++x, row += 2, out += 4) {
        out[0] = out[1] = out[2] = gamma[row[0]];
        out[3] = row[1];
      }
      return true;
    case ColourType::Indexed:
      for (std::uint32_t x = 0; x < width; ++x, ++row, out += 4) {
        const std::size_t entry = std::size_t{3} * row[0];
        out[0] = colours_.paletteRgb[entry];
        out[1] = colours_.paletteRgb[entry + 1];
        out[2] = colours_.paletteRgb[entry + 2];
        out[3] = colours_.paletteAlpha[row[0]];
      }
      return true;
  }
  return false;
}

void RgbaExpander::Expand(std::span<const std::uint8_t> row, std::uint32_t width,
                          std::span<std::uint8_t> rgba) const noexcept {
  assert(row.size() >= RowBytes(colours_.header, width) && rgba.size() >= std::size_t{4} * width);
  if (depth_ < 8) {
    ExpandPacked(row.data(), width, rgba.data());
    return;
  }
  // A false return falls through to the loop below, which compares each pixel with the transparent
  // colour.
  if (depth_ == 8 && ExpandBytes(row.data(), width, rgba.data())) return;
  const GammaTable& gamma = colours_.samples;
  for (std::uint32_t x = 0; x < width; ++x) {
    // Counted in samples, not bytes: Sample doubles it for 16 bits. Pixel 2 with four 16-bit
    // channels starts at sample 8, byte 16.
    const std::size_t first = std::size_t{x} * channels_;
    std::uint8_t* out = rgba.data() + std::size_t{4} * x;
    switch (type_) {
      case ColourType::Indexed: {
        // A 16-bit index selects its entry by its high byte.
        const std::size_t index = depth_ == 16 ? Sample(row, first) >> 8 : Sample(row, first);
        out[0] = colours_.paletteRgb[3 * index];
        out[1] = colours_.paletteRgb[3 * index + 1];
        out[2] = colours_.paletteRgb[3 * index + 2];
        out[3] = colours_.paletteAlpha[index];
        break;
      }
      case ColourType::Grey:
      case ColourType::GreyAlpha: {
        const std::uint32_t grey = Sample(row, first);
        out[0] = out[1] = out[2] = gamma[Reduced(grey)];
        if (type_ == ColourType::GreyAlpha)
          out[3] = Reduced(Sample(row, first + 1));
        else
          out[3] = IsTransparent(grey, 0, 0) ? 0 : 255;
        break;
      }
      case ColourType::Truecolour:
      case ColourType::TruecolourAlpha: {
        // Held unreduced until the transparency test has seen all three.
        const std::uint32_t red = Sample(row, first);
        const std::uint32_t green = Sample(row, first + 1);
        const std::uint32_t blue = Sample(row, first + 2);
        out[0] = gamma[Reduced(red)];
        out[1] = gamma[Reduced(green)];
        out[2] = gamma[Reduced(blue)];
        if (type_ == ColourType::TruecolourAlpha)
          out[3] = Reduced(Sample(row, first + 3));
        else
          out[3] = IsTransparent(red, green, blue) ? 0 : 255;
        break;
      }
    }
  }
}

}  // namespace dotsmith::png
