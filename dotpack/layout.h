// From rows of one bit a pixel to the bytes of the chosen layout.
//   rows:  each row on its own, ceil(width / 8) bytes, bit order msb (the
//          leftmost pixel in bit 7) or lsb (in bit 0);
//   pages: bands of 8 rows from the top, each a byte a column from the
//          left, the band's top row in bit 0; rows below the image are 0;
//   columns: the same bytes, a column at a time from the left, each
//          column's bytes from the top (the whole picture is kept until the
//          last row, as a column needs every row).
#pragma once

#include <cstdint>
#include <vector>

#include "dotpack/options.h"
#include "picture/rows.h"

namespace dotpack {

// How many bytes a row (rows), a page (pages) or a column (columns) takes, and how many there are.
struct LayoutSize {
  std::uint64_t stride;
  std::uint64_t count;
  [[nodiscard]] std::uint64_t Bytes() const noexcept { return stride * count; }
};
LayoutSize SizeOf(Layout layout, std::uint32_t width, std::uint32_t height) noexcept;

class LayoutStage final : public BitRowSink {
public:
  LayoutStage(Layout layout, BitOrder order, std::uint32_t width, ChunkSink& next);
  void Row(std::span<const std::uint8_t> bits) override;
  // Sends a last partial page, or all the columns; call once after the last row.
  void Finish();

private:
  void SendPage();
  void SendColumns();

  Layout layout_;
  BitOrder order_;
  std::uint32_t width_;
  ChunkSink& next_;
  std::vector<std::uint8_t> band_;  // pages: up to 8 bit rows
  unsigned rowsInBand_ = 0;
  std::vector<std::uint8_t> out_;
  std::vector<std::uint8_t> pages_;  // columns: every page so far
  std::uint32_t height_ = 0;
};

// Sends each row on, inverted when asked, to every one of its sinks.
class BitRowFanout final : public BitRowSink {
public:
  BitRowFanout(std::uint32_t width, bool invert) : width_(width), invert_(invert), inverted_(BitStride(width)) {}
  void Add(BitRowSink& sink) { sinks_.push_back(&sink); }
  void Row(std::span<const std::uint8_t> bits) override;

private:
  std::uint32_t width_;
  bool invert_;
  std::vector<std::uint8_t> inverted_;
  std::vector<BitRowSink*> sinks_;
};

}  // namespace dotpack
