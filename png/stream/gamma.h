// The gAMA correction, reduced to what decides a pixel's bit: which 8-bit
// channel values the gamma table maps to 0.
#pragma once

#include <array>
#include <cstdint>

namespace dotsmith::png {

class GammaTable {
public:
  // The identity table, in force before any gAMA chunk.
  GammaTable();
  // The table for a gAMA value g (g = 0 is not a replacement; the caller keeps the old table).
  static GammaTable ForGamma(std::uint32_t gamma);

  std::uint8_t operator[](std::uint8_t value) const noexcept { return table_[value]; }
  // Whether every value maps to itself: rows then need no look-up.
  [[nodiscard]] bool IsIdentity() const noexcept { return identity_; }

private:
  std::array<std::uint8_t, 256> table_{};
  bool identity_ = true;
};

// For each 8-bit value, 1 when the table keeps it above 0.
using NonZeroMask = std::array<std::uint8_t, 256>;
NonZeroMask NonZeroValues(const GammaTable& table) noexcept;

}  // namespace dotsmith::png
