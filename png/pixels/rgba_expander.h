// One unfiltered row of samples as 8-bit red, green, blue and alpha: colours
// exactly as the colour rules see them, alpha from the image's alpha channel
// or its tRNS chunk, 255 where it has neither.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "png/stream/image_data_replay.h"

namespace dotsmith::png {

class RgbaExpander {
public:
  explicit RgbaExpander(const ImageColours& colours) noexcept;

  // Writes 4 * width bytes of `rgba` from `width` pixels of `row` (filter byte excluded).
  void Expand(std::span<const std::uint8_t> row, std::uint32_t width, std::span<std::uint8_t> rgba) const noexcept;

private:
  // The common case on its own, a loop for each colour type: samples of 8
  // bits without a transparent colour. False, having written nothing, for the others.
  bool ExpandBytes(const std::uint8_t* row, std::uint32_t width, std::uint8_t* out) const noexcept;
  // Samples of 1, 2 or 4 bits, each value's colour looked up.
  void ExpandPacked(const std::uint8_t* row, std::uint32_t width, std::uint8_t* out) const noexcept;
  // Sample `index` of a row of 8- or 16-bit samples, as stored.
  [[nodiscard]] std::uint32_t Sample(std::span<const std::uint8_t> row, std::size_t index) const noexcept;
  // A sample reduced to 8 bits as the colour rules do, not yet through gamma.
  [[nodiscard]] std::uint8_t Reduced(std::uint32_t sample) const noexcept;
  [[nodiscard]] bool IsTransparent(std::uint32_t first, std::uint32_t second, std::uint32_t third) const noexcept;

  ImageColours colours_;
  ColourType type_;
  unsigned depth_;
  unsigned channels_;
  std::array<std::array<std::uint8_t, 4>, 16> packed_{};  // the colour of each packed sample value
};

}  // namespace dotsmith::png
