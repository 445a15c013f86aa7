/*
 * Turns a row of stored PNG pixels into one bit per pixel, the leftmost pixel in the high bit. The
 * constructor works header, gamma table and palette into lookup tables once, so Reduce does no
 * gamma or palette arithmetic per pixel. Depths below 8 go through packed_, one lookup for a whole
 * input byte; the other depths look up flags_ for each colour channel. Alpha samples are stepped
 * over and never affect the bit.
 */
#include "row_reducer.h"

#include <cstring>

namespace dotsmith::png {
namespace {

// A packed grey sample of `depth` bits scaled to 0..255.
std::uint8_t ScaleGrey(unsigned sample, unsigned depth) noexcept {
  // Multiplying before dividing keeps the scaling exact, since 255 is a multiple of 1, 3 and 15:
  // at depth 2 a sample of 2 gives 2 * 255 / 3 = 170.
  return static_cast<std::uint8_t>(sample * 255U / ((1U << depth) - 1U));
}

}  // namespace

PaletteFlags FlagsForPalette(std::span<const std::uint8_t> entries, const GammaTable& gamma) noexcept {
  PaletteFlags flags{};
  // Indexes past the end of the palette keep flag 0, and an incomplete last triple is left out
  // because its third byte must lie inside `entries`.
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

  // Tested before the depth: a palette index of fewer than 8 bits must not be scaled as a grey
  // sample is, or it would select another entry.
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

  if (header.bitDepth < 8) {
    // For every input byte, the bits of its pixels from the high bit down.
    const unsigned perByte = 8U / depth_;
    const unsigned mask = (1U << depth_) - 1U;
    // At depth 2 with flags 0, 1, 1, 1 the byte 0xC1 holds samples 3, 0, 0, 1, which give 1001
    // and, moved to the high end, 0x90.
    for (unsigned v = 0; v < 256; ++v) {
      unsigned byte = 0;
      for (unsigned k = 0; k < perByte; ++k) byte = (byte << 1) | flags_[(v >> (8 - depth_ * (k + 1))) & mask];
      packed_[v] = static_cast<std::uint8_t>(byte << (8 - perByte));
      packedIsCopy_ = packedIsCopy_ && packed_[v] == v;
    }
  }
}

void RowReducer::Reduce(std::span<const std::uint8_t> row, std::uint32_t width, std::uint8_t* bits) const noexcept {
  if (depth_ < 8) {
    ReducePacked(row.data(), width, bits);
  } else {
    ReduceAligned(row.data(), width, bits);
  }
}

void RowReducer::ReducePacked(const std::uint8_t* row, std::uint32_t width, std::uint8_t* bits) const noexcept {
  const std::size_t outBytes = (std::size_t{width} + 7) / 8;
  if (depth_ == 1 && packedIsCopy_) {
    std::memcpy(bits, row, outBytes);
  } else {
    // Each output byte takes `depth_` input bytes, each worth 8 / depth_ pixels.
    const std::size_t inBytes = (std::size_t{width} * depth_ + 7) / 8;
    const unsigned shift = 8U / depth_;
    for (std::size_t i = 0, in = 0; i < outBytes; ++i) {
      unsigned byte = 0;
      // Ten pixels at depth 2 fill 3 input bytes for 2 output bytes, so the second output byte
      // must stop after one input byte.
      for (unsigned k = 0; k < depth_ && in < inBytes; ++k, ++in) byte |= unsigned{packed_[row[in]]} >> (k * shift);
      bits[i] = static_cast<std::uint8_t>(byte);
    }
  }
  // Padding bits of the last input byte are no pixels.
  if (width % 8 != 0) bits[outBytes - 1] = static_cast<std::uint8_t>(bits[outBytes - 1] & (0xFFU << (8 - width % 8)));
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
  // Ten pixels leave two bits over, moved up by 6. With none left over, `bits` already points past
  // the row's output and must not be written.
  if (count != 0) *bits = static_cast<std::uint8_t>(accumulator << (8U - count));
}

}  // namespace dotsmith::png
