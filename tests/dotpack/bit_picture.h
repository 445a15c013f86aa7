// A picture of set and clear pixels as a decoder hands it on (rows, the
// leftmost pixel in the high bit), and a sink that keeps the text written
// to it: what the tests of the targets and the frame tables convert.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "dotpack/encoder.h"
#include "picture/rows.h"

namespace dotpack_test {

using Pixels = std::vector<std::vector<bool>>;  // [y][x], true = set

// Pixels set at random, the same for the same seed.
inline Pixels RandomPixels(std::size_t width, std::size_t height, unsigned seed) {
  std::mt19937 random(seed);
  Pixels pixels(height, std::vector<bool>(width));
  for (auto& row : pixels) {
    for (std::size_t x = 0; x < row.size(); ++x) row[x] = (random() & 1U) != 0;
  }
  return pixels;
}

class BitPicture final : public dotpack::PictureSource {
public:
  explicit BitPicture(const Pixels& pixels) : pixels_(pixels) {}
  [[nodiscard]] std::uint32_t Width() const noexcept override {
    return pixels_.empty() ? 0 : static_cast<std::uint32_t>(pixels_[0].size());
  }
  [[nodiscard]] std::uint32_t Height() const noexcept override { return static_cast<std::uint32_t>(pixels_.size()); }
  void SendBits(dotpack::BitRowSink& sink) override {
    for (const auto& row : pixels_) {
      std::vector<std::uint8_t> bits(dotpack::BitStride(Width()));
      for (std::size_t x = 0; x < row.size(); ++x) {
        if (row[x]) bits[x / 8] = static_cast<std::uint8_t>(bits[x / 8] | (0x80U >> (x % 8)));
      }
      sink.Row(bits);
    }
  }
  void SendRgba(dotpack::RgbaRowSink& /*sink*/) override { ADD_FAILURE() << "no colour rule is set"; }

private:
  const Pixels& pixels_;
};

struct Text final : dotpack::ByteSink {
  void Write(std::string_view bytes) override { text += bytes; }
  std::string text;
};

}  // namespace dotpack_test
