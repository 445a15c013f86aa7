#include "png/pixels/row_reducer.h"

#include <cassert>
#include <cstring>

namespace dotsmith::png {
namespace {

// A packed grey sample of `depth` bits scaled to 0..255.
std::uint8_t ScaleGrey(unsigned sample, unsigned depth) noexcept {
  return static_cast<std::uint8_t>(sample * 255U / ((1U << depth) - 1U));
}

// Byte-aligned pixels of kStride bytes with kChannels colour samples of
// kSample bytes each; a sample's first (high) byte decides. kAnyNonZero: the
// flags say "not 0", so the samples are just ORed.
template <unsigned kStride, unsigned kSample, unsigned kChannels, bool kAnyNonZero>
void ReduceAligned(const std::uint8_t* row, std::uint32_t width, std::uint8_t* bits,
                   const std::array<std::uint8_t, 256>& flags) noexcept {
  const auto pixelSet = [&](const std::uint8_t* p) -> unsigned {
    if constexpr (kAnyNonZero) {
      unsigned any = p[0];
      if constexpr (kChannels == 3) any |= unsigned{p[kSample]} | unsigned{p[std::size_t{2} * kSample]};
      return any != 0 ? 1U : 0U;
    } else {
      unsigned set = flags[p[0]];
      if constexpr (kChannels == 3) set |= unsigned{flags[p[kSample]]} | unsigned{flags[p[std::size_t{2} * kSample]]};
      return set;
    }
  };
  std::uint32_t x = 0;
  for (; x + 8 <= width; x += 8) {
    unsigned byte = 0;
    for (unsigned k = 0; k < 8; ++k, row += kStride) byte = (byte << 1) | pixelSet(row);
    *bits++ = static_cast<std::uint8_t>(byte);
  }
  if (x == width) return;
  unsigned byte = 0;
  unsigned count = 0;
  for (; x < width; ++x, ++count, row += kStride) byte = (byte << 1) | pixelSet(row);
  *bits = static_cast<std::uint8_t>(byte << (8U - count));
}

template <bool kAnyNonZero>
RowReducer::AlignedReduce ForLayout(unsigned stride, unsigned sample, unsigned channels) noexcept {
  if (channels == 3) {
    if (sample == 1) return stride == 3 ? &ReduceAligned<3, 1, 3, kAnyNonZero> : &ReduceAligned<4, 1, 3, kAnyNonZero>;
    return stride == 6 ? &ReduceAligned<6, 2, 3, kAnyNonZero> : &ReduceAligned<8, 2, 3, kAnyNonZero>;
  }
  if (sample == 1) return stride == 1 ? &ReduceAligned<1, 1, 1, kAnyNonZero> : &ReduceAligned<2, 1, 1, kAnyNonZero>;
  return stride == 2 ? &ReduceAligned<2, 2, 1, kAnyNonZero> : &ReduceAligned<4, 2, 1, kAnyNonZero>;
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
    : depth_(header.bitDepth), bitsPerPixel_(BitsPerPixel(header)) {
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

  unsigned stride = sampleBytes;
  unsigned channels = 1;
  switch (type) {
    case ColourType::Grey:
    case ColourType::Indexed:
      break;
    case ColourType::GreyAlpha:
      stride = 2 * sampleBytes;
      break;
    case ColourType::Truecolour:
      stride = 3 * sampleBytes;
      channels = 3;
      break;
    case ColourType::TruecolourAlpha:
      stride = 4 * sampleBytes;
      channels = 3;
      break;
  }
  bool anyNonZero = flags_[0] == 0;
  for (std::size_t v = 1; v < flags_.size(); ++v) anyNonZero = anyNonZero && flags_[v] == 1;
  reduceAligned_ =
      anyNonZero ? ForLayout<true>(stride, sampleBytes, channels) : ForLayout<false>(stride, sampleBytes, channels);

  if (header.bitDepth < 8) {
    // For every input byte, the bits of its pixels from the high bit down.
    // Built from the byte one sample shorter (v >> depth: a sample 0, then
    // all of v's but its last), so each entry costs a step, not a loop:
    // the table is built for every image, and most are small.
    const unsigned perByte = 8U / depth_;
    const unsigned mask = (1U << depth_) - 1U;
    const unsigned unused = 8U - perByte;  // low bits of an entry that stand for no pixel
    const unsigned pixels = ((1U << perByte) - 1U) << unused;
    packed_[0] = static_cast<std::uint8_t>(flags_[0] != 0 ? pixels : 0U);
    packedIsCopy_ = packed_[0] == 0;
    for (unsigned v = 1; v < 256; ++v) {
      const unsigned earlier = (unsigned{packed_[v >> depth_]} << 1U) & pixels;
      packed_[v] = static_cast<std::uint8_t>(earlier | (unsigned{flags_[v & mask]} << unused));
      packedIsCopy_ = packedIsCopy_ && packed_[v] == v;
    }
  }
}

void RowReducer::Reduce(std::span<const std::uint8_t> row, std::uint32_t width,
                        std::span<std::uint8_t> bits) const noexcept {
  assert(row.size() >= (std::uint64_t{width} * bitsPerPixel_ + 7) / 8 && bits.size() >= (std::size_t{width} + 7) / 8);
  if (depth_ < 8) {
    ReducePacked(row.data(), width, bits.data());
  } else {
    reduceAligned_(row.data(), width, bits.data(), flags_);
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
      for (unsigned k = 0; k < depth_ && in < inBytes; ++k, ++in) byte |= unsigned{packed_[row[in]]} >> (k * shift);
      bits[i] = static_cast<std::uint8_t>(byte);
    }
  }
  // Padding bits of the last input byte are no pixels.
  if (width % 8 != 0) bits[outBytes - 1] = static_cast<std::uint8_t>(bits[outBytes - 1] & (0xFFU << (8 - width % 8)));
}

}  // namespace dotsmith::png
