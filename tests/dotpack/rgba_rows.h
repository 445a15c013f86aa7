// RGBA rows for the tests: a sink that keeps them, and pictures to send.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "picture/rows.h"

namespace dotpack_test {

using Rgba = std::array<std::uint8_t, 4>;
// picture[y][x]
using RgbaPicture = std::vector<std::vector<Rgba>>;

// Copies each row it is given, so the pixels stay valid after the sender's buffer is gone; Send
// reuses none of its buffers.
struct RgbaRows final : dotpack::RgbaRowSink {
  void Row(std::span<const std::uint8_t> rgba) override {
    // Four bytes make a pixel: a span of 12 gives 3.
    std::vector<Rgba> row(rgba.size() / 4);
    for (std::size_t x = 0; x < row.size(); ++x) {
      for (std::size_t c = 0; c < 4; ++c) row[x][c] = rgba[4 * x + c];
    }
    rows.push_back(row);
  }
  RgbaPicture rows;
};

// Flattens each row to R, G, B, A bytes and hands the rows over from top to bottom.
inline void Send(const RgbaPicture& picture, dotpack::RgbaRowSink& sink) {
  for (const auto& row : picture) {
    std::vector<std::uint8_t> bytes;
    for (const Rgba& pixel : row) bytes.insert(bytes.end(), pixel.begin(), pixel.end());
    sink.Row(bytes);
  }
}

inline Rgba Grey(std::uint8_t level, std::uint8_t alpha = 255) {
  return {level, level, level, alpha};
}

}  // namespace dotpack_test
