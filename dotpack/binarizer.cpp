#include "dotpack/binarizer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace dotpack {
namespace {

constexpr std::int32_t kWhite = 255000;  // luma of white, in thousandths

// The 8 x 8 Bayer matrix: each value 0..63 once, neighbours far apart in value.
constexpr std::array<std::array<std::uint8_t, 8>, 8> kBayer{{{0, 32, 8, 40, 2, 34, 10, 42},
                                                             {48, 16, 56, 24, 50, 18, 58, 26},
                                                             {12, 44, 4, 36, 14, 46, 6, 38},
                                                             {60, 28, 52, 20, 62, 30, 54, 22},
                                                             {3, 35, 11, 43, 1, 33, 9, 41},
                                                             {51, 19, 59, 27, 49, 17, 57, 25},
                                                             {15, 47, 7, 39, 13, 45, 5, 37},
                                                             {63, 31, 55, 23, 61, 29, 53, 21}}};

// Collects bits into bytes, leftmost first, so that a row is stored a byte at a time.
class BitPacker {
public:
  explicit BitPacker(std::uint8_t* out) noexcept : out_(out) {}
  void Put(bool set) noexcept {
    byte_ = (byte_ << 1) | static_cast<unsigned>(set);
    if (++count_ == 8) {
      *out_++ = static_cast<std::uint8_t>(byte_);
      byte_ = 0;
      count_ = 0;
    }
  }
  // Stores a last partial byte, its unused low bits 0.
  void Finish() noexcept {
    if (count_ != 0) *out_ = static_cast<std::uint8_t>(byte_ << (8 - count_));
  }

private:
  std::uint8_t* out_;
  unsigned byte_ = 0;
  unsigned count_ = 0;
};

class Binarizer final : public RgbaRowSink {
public:
  Binarizer(const PixelRule& rule, std::uint32_t width, BitRowSink& next)
      : rule_(rule),
        width_(width),
        next_(next),
        threshold_(1000 * (rule.alphaOver == AlphaOver::Mask ? rule.maskLevel : rule.threshold.value_or(kMiddleLuma))),
        bits_(BitStride(width)),
        levels_(width) {
    // Error rows with room for the neighbours left and right of the edges:
    // Atkinson reaches two rows down and two columns right.
    if (rule.dither == Dither::FloydSteinberg || rule.dither == Dither::Atkinson) {
      for (auto& row : errors_) row.assign(std::size_t{width} + kPad + 2, 0);
    }
  }

  void Row(std::span<const std::uint8_t> rgba) override {
    const bool notBlackRule = !rule_.threshold && rule_.dither == Dither::None && rule_.alphaOver != AlphaOver::Mask;
    if (rule_.alphaOver == AlphaOver::Mask) {
      // The opacity is the level, on the luma's scale.
      for (std::uint32_t x = 0; x < width_; ++x) levels_[x] = 1000 * std::int32_t{rgba[4 * std::size_t{x} + 3]};
    } else if (rule_.alphaOver == AlphaOver::Ignored) {
      Classify(rgba, notBlackRule, [](std::uint8_t channel, std::uint8_t) { return channel; });
    } else {
      const std::uint8_t background = rule_.alphaOver == AlphaOver::White ? 255 : 0;
      Classify(rgba, notBlackRule, [background](std::uint8_t channel, std::uint8_t alpha) {
        return Composite(channel, alpha, background);
      });
    }
    if (!notBlackRule) Quantize();
    ++y_;
    next_.Row(bits_);
  }

private:
  static constexpr std::size_t kPad = 1;  // error rows start one column left of the image

  // Each pixel's channels through `channel` (the background, if any), then
  // Dotsmith's rule at once, or the luma kept for the quantizer.
  template <class Channel>
  void Classify(std::span<const std::uint8_t> rgba, bool notBlackRule, Channel channel) {
    const std::uint8_t* pixel = rgba.data();
    if (notBlackRule) {
      BitPacker bits(bits_.data());
      for (std::uint32_t x = 0; x < width_; ++x, pixel += 4) {
        bits.Put((channel(pixel[0], pixel[3]) | channel(pixel[1], pixel[3]) | channel(pixel[2], pixel[3])) != 0);
      }
      bits.Finish();
      return;
    }
    std::int32_t* levels = levels_.data();
    for (std::uint32_t x = 0; x < width_; ++x, pixel += 4) {
      levels[x] =
          LumaThousandths(channel(pixel[0], pixel[3]), channel(pixel[1], pixel[3]), channel(pixel[2], pixel[3]));
    }
  }

  void Quantize() {
    const std::int32_t* levels = levels_.data();
    BitPacker bits(bits_.data());
    switch (rule_.dither) {
      case Dither::None:
        for (std::uint32_t x = 0; x < width_; ++x) bits.Put(levels[x] >= threshold_);
        break;
      case Dither::Ordered:
        for (std::uint32_t x = 0; x < width_; ++x) {
          // Thresholds 2, 6, ..., 254 around the middle, moved by the threshold asked for.
          const std::int32_t cell = kBayer[y_ % 8][x % 8];
          bits.Put(levels[x] >= threshold_ + 1000 * (4 * cell + 2 - kMiddleLuma));
        }
        break;
      case Dither::FloydSteinberg:
        DiffuseFloydSteinberg(bits);
        break;
      case Dither::Atkinson:
        DiffuseAtkinson(bits);
        break;
    }
    bits.Finish();
  }

  // Left to right: 7/16 of a pixel's error to the right, 3/16, 5/16 and 1/16
  // to the three below it. The error to the right stays in a register.
  void DiffuseFloydSteinberg(BitPacker& bits) {
    // Error row entry x + kPad is column x.
    const std::int32_t* current = errors_[0].data() + kPad;
    std::int32_t* below = errors_[1].data();
    std::int32_t right = 0;
    for (std::size_t x = 0; x < width_; ++x) {
      const std::int32_t wanted = levels_[x] + current[x] + right;
      const bool set = wanted >= threshold_;
      bits.Put(set);
      const std::int32_t error = wanted - (set ? kWhite : 0);
      // Sixteenths rounded down (C++20 shifts signed values arithmetically); the
      // last share takes what rounding left, so no error is lost.
      right = (error * 7) >> 4;
      const std::int32_t belowLeft = (error * 3) >> 4;
      const std::int32_t straightBelow = (error * 5) >> 4;
      below[x] += belowLeft;
      below[x + 1] += straightBelow;
      below[x + 2] += error - right - belowLeft - straightBelow;
    }
    NextRow();
  }

  // Six neighbours get an eighth each; a quarter of the error is dropped.
  void DiffuseAtkinson(BitPacker& bits) {
    // Error row entry x + kPad is column x.
    std::int32_t* current = errors_[0].data() + kPad;
    std::int32_t* below = errors_[1].data();
    std::int32_t* twoBelow = errors_[2].data() + kPad;
    for (std::size_t x = 0; x < width_; ++x) {
      const std::int32_t wanted = levels_[x] + current[x];
      const bool set = wanted >= threshold_;
      bits.Put(set);
      const std::int32_t share = (wanted - (set ? kWhite : 0)) >> 3;
      current[x + 1] += share;
      current[x + 2] += share;
      below[x] += share;
      below[x + 1] += share;
      below[x + 2] += share;
      twoBelow[x] += share;
    }
    NextRow();
  }

  // The next row's errors move up; the emptied row becomes the farthest.
  void NextRow() {
    std::rotate(errors_.begin(), errors_.begin() + 1, errors_.end());
    std::fill(errors_[2].begin(), errors_[2].end(), 0);
  }

  PixelRule rule_;
  std::uint32_t width_;
  BitRowSink& next_;
  std::int32_t threshold_;
  std::uint32_t y_ = 0;
  std::vector<std::uint8_t> bits_;
  std::vector<std::int32_t> levels_;
  std::array<std::vector<std::int32_t>, 3> errors_;  // this row, the next, the one after
};

}  // namespace

std::unique_ptr<RgbaRowSink> MakeBinarizer(const PixelRule& rule, std::uint32_t width, BitRowSink& next) {
  return std::make_unique<Binarizer>(rule, width, next);
}

}  // namespace dotpack
