#include "row_reducer.h"

namespace dotsmith::png {
namespace {

// A packed grey sample of `depth` bits scaled to 0..255.
std::uint8_t ScaleGrey(unsigned sample, unsigned depth) noexcept {
  return static_cast<std::uint8_t>(sample * 255U / ((1U << depth) - 1U));
}

}  // namespace

PaletteFlags FlagsForPalette(std::span<const std::uint8_t> entries, const GammaTable& gamma) noexcept {
  PaletteFlags flags{};
  for (std::size_t i = 0; i < flags.size() && 3 * i + 2 < entries.size(); ++i) {
    const bool set = gamma[entries[3 * i]] != 0 || gamma[entries[3 * i + 1]] != 0 || gamma[entries[3 * i + 2]] != 0;
    flags[i] = set ? 1 : 0;
  }
  return flags;
}

RowReducer::RowReducer(const ImageHeader& header, const GammaTable& samples, const PaletteFlags& palette) noexcept
    : depth_(header.bitDepth), stride_(1), channels_(1) {
  const auto type = static_cast<ColourType>(header.colourType);
  const unsigned sampleBytes = header.bitDepth == 16 ? 2 : 1;  // 16-bit samples: the high byte decides
  const NonZeroMask nonZero = NonZeroValues(samples);

  if (type == ColourType::Indexed) {
    flags_ = palette;
  } else if (header.bitDepth < 8) {
    for (unsigned s = 0; s < (1U << header.bitDepth); ++s) flags_[s] = nonZero[ScaleGrey(s, header.bitDepth)];
  } else {
    flags_ = nonZero;
  }

  switch (type) {
    case ColourType::Grey:
    case ColourType::Indexed: stride_ = sampleBytes; break;
    case ColourType::GreyAlpha: stride_ = 2 * sampleBytes; break;
    case ColourType::Truecolour: stride_ = 3 * sampleBytes; channels_ = 3; break;
    case ColourType::TruecolourAlpha: stride_ = 4 * sampleBytes; channels_ = 3; break;
  }
  offsets_ = {0, sampleBytes, 2 * sampleBytes};
}

void RowReducer::Reduce(std::span<const std::uint8_t> row, std::uint32_t width, std::uint8_t* bits) const noexcept {
  if (depth_ < 8) {
    ReducePacked(row.data(), width, bits);
  } else {
    ReduceAligned(row.data(), width, bits);
  }
}

void RowReducer::ReducePacked(const std::uint8_t* row, std::uint32_t width, std::uint8_t* bits) const noexcept {
  const unsigned mask = (1U << depth_) - 1U;
  unsigned accumulator = 0;
  unsigned count = 0;
  std::size_t bitPosition = 0;
  for (std::uint32_t x = 0; x < width; ++x, bitPosition += depth_) {
    const unsigned shift = 8U - depth_ - static_cast<unsigned>(bitPosition % 8);
    const unsigned sample = (row[bitPosition / 8] >> shift) & mask;
    accumulator = (accumulator << 1) | flags_[sample];
    if (++count == 8) {
      *bits++ = static_cast<std::uint8_t>(accumulator);
      accumulator = 0;
      count = 0;
    }
  }
  if (count != 0) *bits = static_cast<std::uint8_t>(accumulator << (8U - count));
}

void RowReducer::ReduceAligned(const std::uint8_t* row, std::uint32_t width, std::uint8_t* bits) const noexcept {
  unsigned accumulator = 0;
  unsigned count = 0;
  for (std::uint32_t x = 0; x < width; ++x, row += stride_) {
    unsigned set = flags_[row[offsets_[0]]];
    if (channels_ == 3) set |= static_cast<unsigned>(flags_[row[offsets_[1]]] | flags_[row[offsets_[2]]]);
    accumulator = (accumulator << 1) | set;
    if (++count == 8) {
      *bits++ = static_cast<std::uint8_t>(accumulator);
      accumulator = 0;
      count = 0;
    }
  }
  if (count != 0) *bits = static_cast<std::uint8_t>(accumulator << (8U - count));
}

}  // namespace dotsmith::png
