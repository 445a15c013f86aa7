// The chunk check value against its bit-by-bit definition, over every length
// around the fast paths' block sizes, from any running value and in pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "png/stream/crc32.h"

namespace {

// The running value goes in and comes out inverted, so the inversion on entry undoes the one on
// return. A result can therefore be passed back in as crc, and 0 starts a fresh one.
std::uint32_t BitByBit(std::uint32_t crc, const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to) {
  std::uint32_t c = ~crc;
  for (std::size_t i = from; i < to; ++i) {
    c ^= bytes[i];
    // Bits leave at the low end, so the polynomial is written with its bits reversed.
    for (int k = 0; k < 8; ++k) c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
  }
  return ~c;
}

std::vector<std::uint8_t> RandomBytes(std::size_t size) {
  std::mt19937 random(12345);
  std::vector<std::uint8_t> bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

// The standard CRC-32 check input, which ties the result to a value that BitByBit had no part in.
TEST(Crc32, KnownValue) {
  const std::vector<std::uint8_t> text{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(dotsmith::png::UpdateCrc32(0, text), 0xCBF43926U);
}

TEST(Crc32, EveryLengthAndOffsetMatchesTheDefinition) {
  const std::vector<std::uint8_t> bytes = RandomBytes(5000);
  for (const std::uint32_t start : {0U, 0x12345678U, 0xFFFFFFFFU}) {
    for (std::size_t length = 0; length <= 400; ++length) {
      // Offsets move the start of the data off its alignment; the furthest byte reached, 7 + 400,
      // stays well inside the 5000.
      for (const std::size_t offset : {0U, 1U, 7U}) {
        const std::span<const std::uint8_t> piece(bytes.data() + offset, length);
        ASSERT_EQ(dotsmith::png::UpdateCrc32(start, piece), BitByBit(start, bytes, offset, offset + length))
            << "length " << length << ", offset " << offset << ", start " << start;
      }
    }
  }
  EXPECT_EQ(dotsmith::png::UpdateCrc32(0, bytes), BitByBit(0, bytes, 0, bytes.size()));
}

TEST(Crc32, PiecesContinueTheRunningValue) {
  const std::vector<std::uint8_t> bytes = RandomBytes(70000);
  const std::span<const std::uint8_t> all(bytes);
  std::uint32_t crc = 0;
  // Steps grow 1, 4, 13, 40 and so on; after ten pieces 44281 bytes are done, and min trims the
  // eleventh from 88573 to the remaining 25719.
  for (std::size_t at = 0, step = 1; at < bytes.size(); at += step, step = step * 3 + 1) {
    crc = dotsmith::png::UpdateCrc32(crc, all.subspan(at, std::min(step, bytes.size() - at)));
  }
  EXPECT_EQ(crc, dotsmith::png::UpdateCrc32(0, all));
  EXPECT_EQ(crc, BitByBit(0, bytes, 0, bytes.size()));
}

}  // namespace
