#include "dotpack/linear_light.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace dotpack {
namespace {

double Decode(double encoded) noexcept {
  return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

struct Tables {
  std::array<double, 256> linear{};
  // The light of the encoded halfway points between neighbouring values:
  // rounding happens in the encoded scale, as a display sees it.
  std::array<double, 255> halfway{};
  Tables() {
    for (std::size_t v = 0; v < linear.size(); ++v) linear[v] = Decode(static_cast<double>(v) / 255.0);
    for (std::size_t v = 0; v < halfway.size(); ++v) halfway[v] = Decode((static_cast<double>(v) + 0.5) / 255.0);
  }
};

const Tables& TheTables() {
  static const Tables tables;
  return tables;
}

}  // namespace

double ToLinear(std::uint8_t value) noexcept {
  return TheTables().linear[value];
}

const std::array<double, 256>& LinearLevels() noexcept {
  return TheTables().linear;
}

std::uint8_t FromLinear(double light) noexcept {
  const auto& halfway = TheTables().halfway;
  return static_cast<std::uint8_t>(std::upper_bound(halfway.begin(), halfway.end(), light) - halfway.begin());
}

}  // namespace dotpack
