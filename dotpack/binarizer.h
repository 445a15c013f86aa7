// From 8-bit RGBA rows to rows of one bit a pixel, by the pixel rule: the
// background composited under the pixel first, then Dotsmith's rule, a
// luma threshold or dithering; for a mask, the opacity thresholded or
// dithered in place of the luma. Inverting is left to a later stage.
#pragma once

#include <cstdint>
#include <memory>

#include "dotpack/options.h"
#include "picture/rows.h"

namespace dotpack {

// `next` receives one bit row for every RGBA row of `width` pixels.
std::unique_ptr<RgbaRowSink> MakeBinarizer(const PixelRule& rule, std::uint32_t width, BitRowSink& next);

// Luma in thousandths: 299 R + 587 G + 114 B, from 0 to 255000.
constexpr std::int32_t LumaThousandths(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept {
  return 299 * r + 587 * g + 114 * b;
}

// A channel over the background `background` with coverage `alpha`, rounded.
constexpr std::uint8_t Composite(std::uint8_t channel, std::uint8_t alpha, std::uint8_t background) noexcept {
  return static_cast<std::uint8_t>((channel * alpha + background * (255 - alpha) + 127) / 255);
}

}  // namespace dotpack
