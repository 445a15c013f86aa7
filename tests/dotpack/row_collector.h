// Sinks that keep what the stages hand on, for the tests to look at.
#pragma once

#include <cstdint>
#include <vector>

#include "picture/rows.h"

namespace dotpack_test {

using Bytes = std::vector<std::uint8_t>;

struct BitRows final : dotpack::BitRowSink {
  void Row(std::span<const std::uint8_t> bits) override { rows.emplace_back(bits.begin(), bits.end()); }
  [[nodiscard]] bool At(std::uint32_t x, std::uint32_t y) const {
    return ((rows.at(y).at(x / 8) >> (7 - x % 8)) & 1U) != 0;
  }
  std::vector<Bytes> rows;
};

struct Chunks final : dotpack::ChunkSink {
  void Chunk(std::span<const std::uint8_t> bytes) override { chunks.emplace_back(bytes.begin(), bytes.end()); }
  [[nodiscard]] Bytes Joined() const {
    Bytes all;
    for (const auto& chunk : chunks) all.insert(all.end(), chunk.begin(), chunk.end());
    return all;
  }
  std::vector<Bytes> chunks;
};

// An RGBA row of `width` copies of one pixel.
inline Bytes Uniform(std::uint32_t width, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
  Bytes row;
  for (std::uint32_t x = 0; x < width; ++x) row.insert(row.end(), {r, g, b, a});
  return row;
}

}  // namespace dotpack_test
