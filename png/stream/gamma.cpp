#include "png/stream/gamma.h"

#include <cmath>

namespace dotsmith::png {

GammaTable::GammaTable() {
  for (std::size_t v = 0; v < table_.size(); ++v) table_[v] = static_cast<std::uint8_t>(v);
}

GammaTable GammaTable::ForGamma(std::uint32_t gamma) {
  GammaTable result;
  // 2.2 is the display exponent the tables are made for, fixed: the file's
  // gamma is corrected to a typical monitor, not to the one in use.
  const double exponent = 100000.0 / (2.2 * static_cast<double>(gamma));
  for (std::size_t v = 0; v < result.table_.size(); ++v) {
    const double corrected = 255.0 * std::pow(static_cast<double>(v) / 255.0, exponent);
    result.table_[v] = static_cast<std::uint8_t>(std::lround(corrected));
    result.identity_ = result.identity_ && result.table_[v] == v;
  }
  return result;
}

NonZeroMask NonZeroValues(const GammaTable& table) noexcept {
  NonZeroMask mask{};
  for (std::size_t v = 0; v < mask.size(); ++v) mask[v] = table[static_cast<std::uint8_t>(v)] != 0 ? 1 : 0;
  return mask;
}

}  // namespace dotsmith::png
