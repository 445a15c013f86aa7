// What a page-addressed display controller (SSD1306, SH1106, ST7565,
// PCD8544 in horizontal addressing) needs written to its display RAM to show
// a picture, from the datasheets' description rather than from dotpack: the
// RAM is split into pages of 8 rows from the top; a data byte written at
// column c of page p drives the pixels (c, 8p) to (c, 8p + 7), bit D0 the top
// one; the column address steps from the first column to the last, then on
// to the next page.
#pragma once

#include <cstdint>
#include <vector>

namespace dotpack_test {

// pixels[y][x], true = lit.
inline std::vector<std::uint8_t> DisplayRamWrites(const std::vector<std::vector<bool>>& pixels) {
  std::vector<std::uint8_t> writes;
  const std::size_t height = pixels.size();
  const std::size_t width = height == 0 ? 0 : pixels[0].size();
  for (std::size_t page = 0; page * 8 < height; ++page) {
    for (std::size_t column = 0; column < width; ++column) {
      unsigned data = 0;
      for (unsigned d = 0; d < 8; ++d) {
        const std::size_t y = page * 8 + d;
        if (y < height && pixels[y][column]) data |= 1U << d;
      }
      writes.push_back(static_cast<std::uint8_t>(data));
    }
  }
  return writes;
}

}  // namespace dotpack_test
