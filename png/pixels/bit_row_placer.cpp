/*
 * Each row is reduced to bits either straight into its image row or, when its pixels are spread
 * out, through a scratch row whose set bits are then moved across.
 */
#include "png/pixels/bit_row_placer.h"

#include <algorithm>

namespace dotsmith::png {

BitRowPlacer::BitRowPlacer(const RowReducer& reducer, BitImage& image)
    : reducer_(reducer), image_(image), passBits_(image.Stride()) {}

void BitRowPlacer::Row(const Pass& pass, std::uint32_t rowInPass, std::span<const std::uint8_t> row) {
  const std::uint32_t y = pass.y0 + rowInPass * pass.dy;
  touched_ = std::max(touched_, y + 1);
  const std::span<std::uint8_t> target = image_.Row(y);
  if (pass.dx == 1) {  // a full row: no interleaving needed
    reducer_.Reduce(row, pass.width, target);
    return;
  }
  reducer_.Reduce(row, pass.width, passBits_);
  for (std::uint32_t i = 0; i < pass.width; ++i) {
    if (((passBits_[i / 8] >> (7 - i % 8)) & 1U) == 0) continue;
    const std::uint32_t x = pass.x0 + i * pass.dx;
    // ORing keeps what earlier passes set in the same byte. With x0 = 4 and dx = 8, pixel 1 lands
    // at x = 12: bit 0x08 of byte 1.
    target[x / 8] = static_cast<std::uint8_t>(target[x / 8] | (0x80U >> (x % 8)));
  }
}

void BitRowPlacer::StartAgain() {
  for (std::uint32_t y = 0; y < touched_; ++y) {
    const auto row = image_.Row(y);
    std::fill(row.begin(), row.end(), std::uint8_t{0});
  }
  touched_ = 0;
}

}  // namespace dotsmith::png
