// The output's bits, kept whole until the picture is complete, so that the
// source may send its rows again and layout and encoding run once.
#pragma once

#include <cstdint>
#include <limits>
#include <new>
#include <span>
#include <vector>

#include "picture/rows.h"

namespace dotpack {

class BitCanvas final : public BitRowSink {
public:
  BitCanvas(std::uint32_t width, std::uint32_t height) : stride_(BitStride(width)), height_(height) {
    if (height != 0 && stride_ > std::numeric_limits<std::size_t>::max() / height) throw std::bad_alloc();
    bits_.assign(stride_ * height, 0);
  }
  // Rows beyond the height are not kept.
  void Row(std::span<const std::uint8_t> bits) override {
    if (rows_ == height_) return;
    std::copy(bits.begin(), bits.end(), bits_.begin() + static_cast<std::ptrdiff_t>(stride_ * rows_++));
  }
  [[nodiscard]] std::uint32_t Height() const noexcept { return height_; }
  // Row y; rows never sent are clear.
  [[nodiscard]] std::span<const std::uint8_t> RowAt(std::uint32_t y) const noexcept {
    return std::span(bits_).subspan(stride_ * y, stride_);
  }

private:
  std::size_t stride_;
  std::uint32_t height_;
  std::uint32_t rows_ = 0;
  std::vector<std::uint8_t> bits_;
};

}  // namespace dotpack
