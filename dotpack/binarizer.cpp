#include "binarizer.h"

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

class Binarizer final : public RgbaRowSink {
public:
  Binarizer(const PixelRule& rule, std::uint32_t width, BitRowSink& next)
      : rule_(rule),
        width_(width),
        next_(next),
        threshold_(1000 * rule.threshold.value_or(kMiddleLuma)),
        bits_(BitStride(width)),
        levels_(width) {
    // Error rows with room for the neighbours left and right of the edges:
    // Atkinson reaches two rows down and two columns right.
    if (rule.dither == Dither::FloydSteinberg || rule.dither == Dither::Atkinson) {
      for (auto& row : errors_) row.assign(std::size_t{width} + kPad + 2, 0);
    }
  }

  void Row(std::span<const std::uint8_t> rgba) override {
    std::fill(bits_.begin(), bits_.end(), std::uint8_t{0});
    const bool notBlackRule = !rule_.threshold && rule_.dither == Dither::None;
    for (std::uint32_t x = 0; x < width_; ++x) {
      std::uint8_t r = rgba[4 * std::size_t{x}];
      std::uint8_t g = rgba[4 * std::size_t{x} + 1];
      std::uint8_t b = rgba[4 * std::size_t{x} + 2];
      if (rule_.alphaOver != AlphaOver::Ignored) {
        const std::uint8_t alpha = rgba[4 * std::size_t{x} + 3];
        const std::uint8_t background = rule_.alphaOver == AlphaOver::White ? 255 : 0;
        r = Composite(r, alpha, background);
        g = Composite(g, alpha, background);
        b = Composite(b, alpha, background);
      }
      if (notBlackRule) {
        if ((r | g | b) != 0) Set(x);
      } else {
        levels_[x] = LumaThousandths(r, g, b);
      }
    }
    if (!notBlackRule) Quantize();
    ++y_;
    next_.Row(bits_);
  }

private:
  static constexpr std::size_t kPad = 1;  // error rows start one column left of the image

  void Set(std::uint32_t x) noexcept { bits_[x / 8] |= static_cast<std::uint8_t>(0x80U >> (x % 8)); }

  void Quantize() {
    switch (rule_.dither) {
      case Dither::None:
        for (std::uint32_t x = 0; x < width_; ++x) {
          if (levels_[x] >= threshold_) Set(x);
        }
        break;
      case Dither::Ordered:
        for (std::uint32_t x = 0; x < width_; ++x) {
          // Thresholds 2, 6, ..., 254 around the middle, moved by the threshold asked for.
          const std::int32_t cell = kBayer[y_ % 8][x % 8];
          if (levels_[x] >= threshold_ + 1000 * (4 * cell + 2 - kMiddleLuma)) Set(x);
        }
        break;
      case Dither::FloydSteinberg:
        Diffuse([this](std::size_t i, std::int32_t error) {
          const std::int32_t right = error * 7 / 16;
          const std::int32_t belowLeft = error * 3 / 16;
          const std::int32_t below = error * 5 / 16;
          errors_[0][i + 1] += right;
          errors_[1][i - 1] += belowLeft;
          errors_[1][i] += below;
          errors_[1][i + 1] += error - right - belowLeft - below;
        });
        break;
      case Dither::Atkinson:
        // Six neighbours get an eighth each; a quarter of the error is dropped.
        Diffuse([this](std::size_t i, std::int32_t error) {
          const std::int32_t share = error / 8;
          errors_[0][i + 1] += share;
          errors_[0][i + 2] += share;
          errors_[1][i - 1] += share;
          errors_[1][i] += share;
          errors_[1][i + 1] += share;
          errors_[2][i] += share;
        });
        break;
    }
  }

  // Left to right; the error of each pixel goes to the neighbours not yet decided.
  template <class Spread>
  void Diffuse(Spread spread) {
    std::vector<std::int32_t>& current = errors_[0];
    for (std::uint32_t x = 0; x < width_; ++x) {
      const std::size_t i = x + kPad;
      const std::int32_t wanted = levels_[x] + current[i];
      const bool set = wanted >= threshold_;
      if (set) Set(x);
      spread(i, wanted - (set ? kWhite : 0));
    }
    // The next row's errors move up; the emptied row becomes the farthest.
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
