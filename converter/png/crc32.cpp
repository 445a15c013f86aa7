/*
 * Computes the reflected CRC-32 that PNG chunks use, eight bytes a step with tables built at
 * compile time. The result of one call can be passed to the next to continue over further bytes; a
 * new checksum starts from 0.
 */
#include "crc32.h"

#include <array>

namespace dotsmith::png {
namespace {

using Table = std::array<std::array<std::uint32_t, 256>, 8>;

// Slicing-by-8 tables: eight bytes a step instead of one.
constexpr Table MakeTables() {
  Table tables{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    // For n = 128 seven shifts leave 1, and the eighth yields the polynomial itself.
    for (int k = 0; k < 8; ++k) c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
    tables[0][n] = c;
  }
  for (std::uint32_t n = 0; n < 256; ++n) {
    for (std::size_t t = 1; t < 8; ++t) {
      const std::uint32_t previous = tables[t - 1][n];
      // Table t holds the effect of a byte followed by t zero bytes, hence table 7 for the first
      // of eight.
      tables[t][n] = (previous >> 8) ^ tables[0][previous & 0xFFU];
    }
  }
  return tables;
}

constexpr Table kTables = MakeTables();

}  // namespace

std::uint32_t UpdateCrc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) noexcept {
  std::uint32_t c = ~crc;
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    const std::uint32_t low = c ^ (std::uint32_t{bytes[i]} | std::uint32_t{bytes[i + 1]} << 8 |
                                   std::uint32_t{bytes[i + 2]} << 16 | std::uint32_t{bytes[i + 3]} << 24);
    c = kTables[7][low & 0xFFU] ^ kTables[6][(low >> 8) & 0xFFU] ^ kTables[5][(low >> 16) & 0xFFU] ^
        kTables[4][low >> 24] ^ kTables[3][bytes[i + 4]] ^ kTables[2][bytes[i + 5]] ^
        kTables[1][bytes[i + 6]] ^ kTables[0][bytes[i + 7]];
  }
  // Takes the remainder: of 20 bytes, the last 4.
  for (; i < bytes.size(); ++i) c = kTables[0][(c ^ bytes[i]) & 0xFFU] ^ (c >> 8);
  return ~c;
}

}  // namespace dotsmith::png
