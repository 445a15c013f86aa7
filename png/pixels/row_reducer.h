// The colour rules: one decoded row in, one bit per pixel out (1 = not black).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "png/stream/gamma.h"
#include "png/stream/image_header.h"

namespace dotsmith::png {

// For each palette index, 1 when its entry is not black after gamma; indices
// the palette does not have stay 0, and so does every index without a palette.
using PaletteFlags = std::array<std::uint8_t, 256>;

// Palette flags for a PLTE chunk's entries (three bytes each), under `gamma`.
PaletteFlags FlagsForPalette(std::span<const std::uint8_t> entries, const GammaTable& gamma) noexcept;

class RowReducer {
public:
  using AlignedReduce = void (*)(const std::uint8_t* row, std::uint32_t width, std::uint8_t* bits,
                                 const std::array<std::uint8_t, 256>& flags) noexcept;

  // `samples` is the gamma table in force for grey and truecolour samples.
  RowReducer(const ImageHeader& header, const GammaTable& samples, const PaletteFlags& palette) noexcept;

  // Packs the bits of `width` pixels of `row` (unfiltered, filter byte
  // excluded) into the first ceil(width / 8) bytes of `bits`, leftmost pixel
  // in the high bit, unused low bits of the last byte 0.
  void Reduce(std::span<const std::uint8_t> row, std::uint32_t width, std::span<std::uint8_t> bits) const noexcept;

private:
  void ReducePacked(const std::uint8_t* row, std::uint32_t width, std::uint8_t* bits) const noexcept;

  unsigned depth_;                          // bits per sample when samples are packed below 8 bits
  [[maybe_unused]] unsigned bitsPerPixel_;  // for the debug-build size check
  AlignedReduce reduceAligned_;             // for samples of 8 and 16 bits: the one for this pixel layout
  std::array<std::uint8_t, 256> flags_{};   // per 8-bit value or index: 1 = not black
  std::array<std::uint8_t, 256> packed_{};  // packed samples: per input byte, its pixels' bits
  bool packedIsCopy_ = true;                // 1-bit samples that map to themselves
};

}  // namespace dotsmith::png
