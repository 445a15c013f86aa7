// 8-bit colour values to linear light and back, for averaging pixels as
// light adds up: a thin white line on black keeps its brightness when
// shrunk, where averaging the stored values would darken it.
//
// The transfer is sRGB's. The reader hands over values made for a display
// of gamma 2.2 (a file's gAMA corrected to that, a file without one taken
// as made for it), and sRGB is the standard curve of such displays: within
// a level of the pure 2.2 power above its short linear toe, and what
// ImageMagick and browsers assume of a PNG file without colour information.
#pragma once

#include <array>
#include <cstdint>

namespace dotpack {

// The linear light of an 8-bit value, from 0 to 1.
double ToLinear(std::uint8_t value) noexcept;

// ToLinear of every value, indexed by it: for loops over many pixels.
const std::array<double, 256>& LinearLevels() noexcept;

// The 8-bit value nearest to linear light `light` once it is encoded: each
// value of ToLinear comes back exactly.
std::uint8_t FromLinear(double light) noexcept;

}  // namespace dotpack
