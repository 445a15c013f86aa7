// The image the conversion works on: loaded from a PNG file, it answers its
// size and, row by row, which pixels are not black.
#pragma once

#include <cstdint>
#include <span>

#include "platform.h"
#include "png/bit_image.h"

namespace dotsmith {

class TPngImage {
public:
  // Opens the file (other writers excluded), decodes it whole and closes it again.
  void LoadFromFile(const platform::NativeString& path);

  [[nodiscard]] std::uint32_t Width() const noexcept { return bits_.Width(); }
  [[nodiscard]] std::uint32_t Height() const noexcept { return bits_.Height(); }
  // Row y, one bit per pixel, leftmost pixel in the high bit, 1 = not black.
  [[nodiscard]] std::span<const std::uint8_t> Row(std::uint32_t y) const noexcept { return bits_.Row(y); }

private:
  png::BitImage bits_;
};

}  // namespace dotsmith
