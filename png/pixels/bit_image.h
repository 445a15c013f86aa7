// The decoded image as the converter needs it: one bit per pixel, rows of
// ceil(width / 8) bytes, leftmost pixel in the high bit, 1 = not black.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

namespace dotsmith::png {

class BitImage {
public:
  BitImage() = default;
  // Allocates a zeroed store; returns false when the memory cannot be had.
  bool Allocate(std::uint32_t width, std::uint32_t height) noexcept;

  [[nodiscard]] std::uint32_t Width() const noexcept { return width_; }
  [[nodiscard]] std::uint32_t Height() const noexcept { return height_; }
  [[nodiscard]] std::size_t Stride() const noexcept { return stride_; }

  std::span<std::uint8_t> Row(std::uint32_t y) noexcept { return {bits_.get() + y * stride_, stride_}; }
  [[nodiscard]] std::span<const std::uint8_t> Row(std::uint32_t y) const noexcept {
    return {bits_.get() + y * stride_, stride_};
  }

private:
  struct Free {
    void operator()(std::uint8_t* bits) const noexcept { std::free(bits); }
  };
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::size_t stride_ = 0;
  // calloc: the system hands out zeroed pages lazily, so rows cost memory only
  // when they are written.
  std::unique_ptr<std::uint8_t, Free> bits_;
};

}  // namespace dotsmith::png
