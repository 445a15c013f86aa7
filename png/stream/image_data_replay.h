// What reading the image data once more needs, as a whole read of the file
// left it: where the data began and what its samples stand for.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "png/stream/gamma.h"
#include "png/stream/image_header.h"

namespace dotsmith::png {

// The first IDAT chunk's data: where it begins in the file, and its length.
struct ImageDataStart {
  std::uint64_t offset = 0;
  std::uint32_t firstLength = 0;
};

// The colours of the samples by the colour rules, with transparency besides.
struct ImageColours {
  ImageHeader header;
  GammaTable samples;  // grey and truecolour samples: the table in force at the first IDAT chunk
  // The last PLTE chunk's entries, each through the table in force when it was read;
  // entries it does not have are black.
  std::array<std::uint8_t, 768> paletteRgb{};
  // The last tRNS chunk: alpha of each palette entry (255 where it gives none),
  // and for grey or truecolour the samples that are transparent (red, green, blue;
  // grey in the first), compared at the image's own depth.
  std::array<std::uint8_t, 256> paletteAlpha = FullyOpaque();
  std::optional<std::array<std::uint16_t, 3>> transparentSamples;

  static constexpr std::array<std::uint8_t, 256> FullyOpaque() {
    std::array<std::uint8_t, 256> alpha{};
    alpha.fill(255);
    return alpha;
  }
};

struct ImageDataReplay {
  ImageDataStart start;
  ImageColours colours;
};

}  // namespace dotsmith::png
