/*
 * Allocates the zeroed store of a one-bit-per-pixel image, replacing the old store and dimensions
 * only once the new memory is had.
 */
#include "png/pixels/bit_image.h"

#include <limits>

namespace dotsmith::png {

bool BitImage::Allocate(std::uint32_t width, std::uint32_t height) noexcept {
  // Width 10 gives 17 / 8 = 2 bytes; 64 bits keep the addition from wrapping.
  const std::uint64_t stride = (std::uint64_t{width} + 7) / 8;
  const std::uint64_t size = stride * height;
  if (size > std::numeric_limits<std::size_t>::max()) return false;
  std::uint8_t* bits = nullptr;
  if (size > 0) {
    bits = static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(size), 1));
    if (bits == nullptr) return false;
  }
  bits_.reset(bits);
  width_ = width;
  height_ = height;
  stride_ = static_cast<std::size_t>(stride);
  return true;
}

}  // namespace dotsmith::png
