/*
 * Turns rows of packed pixels into the byte order a display wants and passes the result on in
 * chunks. Plain rows go straight through, with their bits reversed if asked. The other layouts
 * collect 8 rows in a band, which SendPage turns into one byte a column; pages leave at once,
 * while columns wait in pages_ until Finish. Finish must therefore follow the last Row, or a
 * partial band and all the columns are lost.
 */
#include "dotpack/layout.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <new>

namespace dotpack {
namespace {

constexpr std::array<std::uint8_t, 256> ReversedBytes() {
  std::array<std::uint8_t, 256> table{};
  for (unsigned value = 0; value < 256; ++value) {
    unsigned reversed = 0;
    for (unsigned bit = 0; bit < 8; ++bit) reversed |= ((value >> bit) & 1U) << (7 - bit);
    table[value] = static_cast<std::uint8_t>(reversed);
  }
  return table;
}

// For a row byte, its 8 pixels spread to bit 0 of 8 bytes, leftmost pixel in
// the lowest byte: shifted by the row's place in the band, they or together
// into the band's 8 column bytes.
constexpr std::array<std::uint64_t, 256> SpreadBytes() {
  std::array<std::uint64_t, 256> table{};
  for (unsigned value = 0; value < 256; ++value) {
    // The row byte 0x81 gives 0x0100000000000001: its leftmost pixel in the lowest byte, its
    // rightmost in the highest.
    std::uint64_t spread = 0;
    for (unsigned column = 0; column < 8; ++column)
      spread |= std::uint64_t{(value >> (7 - column)) & 1U} << (8 * column);
    table[value] = spread;
  }
  return table;
}

constexpr auto kReversed = ReversedBytes();
constexpr auto kSpread = SpreadBytes();

}  // namespace

LayoutSize SizeOf(Layout layout, std::uint32_t width, std::uint32_t height) noexcept {
  // A height of 20 gives 3 pages. Widening before the addition keeps a height near the 32-bit
  // limit from wrapping to 0.
  if (layout == Layout::Pages) return {width, (std::uint64_t{height} + 7) / 8};
  if (layout == Layout::Columns) return {(std::uint64_t{height} + 7) / 8, width};
  return {BitStride(width), height};
}

LayoutStage::LayoutStage(Layout layout, BitOrder order, std::uint32_t width, ChunkSink& next)
    : layout_(layout), order_(order), width_(width), next_(next) {
  if (layout != Layout::Rows) {
    band_.assign(8 * BitStride(width), 0);
    out_.resize(width);
  } else if (order == BitOrder::Lsb) {
    out_.resize(BitStride(width));
  }
}

void LayoutStage::Row(std::span<const std::uint8_t> bits) {
  if (layout_ == Layout::Rows) {
    if (order_ == BitOrder::Msb) {
      next_.Chunk(bits);
      return;
    }
    std::transform(bits.begin(), bits.end(), out_.begin(), [](std::uint8_t b) { return kReversed[b]; });
    next_.Chunk(out_);
    return;
  }
  ++height_;
  std::copy(bits.begin(), bits.end(), band_.begin() + static_cast<std::ptrdiff_t>(rowsInBand_ * bits.size()));
  if (++rowsInBand_ == 8) SendPage();
}

void LayoutStage::Finish() {
  if (layout_ != Layout::Rows && rowsInBand_ != 0) {
    // The band still holds rows of the page before. At height 20 the last band has 4 new rows, and
    // the other 4 would repeat old pixels if not cleared.
    std::fill(band_.begin() + static_cast<std::ptrdiff_t>(rowsInBand_ * BitStride(width_)), band_.end(),
              std::uint8_t{0});
    SendPage();
  }
  if (layout_ == Layout::Columns) SendColumns();
}

void LayoutStage::SendColumns() {
  const std::size_t pages = (std::size_t{height_} + 7) / 8;
  out_.resize(pages);
  for (std::size_t column = 0; column < width_; ++column) {
    // Pages are stored one after another, width_ bytes each, so a column's bytes lie width_ apart.
    for (std::size_t page = 0; page < pages; ++page) out_[page] = pages_[page * width_ + column];
    next_.Chunk(out_);
  }
}

void LayoutStage::SendPage() {
  const std::size_t stride = BitStride(width_);
  for (std::size_t group = 0; group < stride; ++group) {
    std::uint64_t columns = 0;
    for (unsigned row = 0; row < 8; ++row) columns |= kSpread[band_[row * stride + group]] << row;
    const std::size_t first = 8 * group;
    // At width 12 the second group starts at column 8 and has only 4 real columns; writing all 8
    // would run past out_.
    const std::size_t count = std::min<std::size_t>(8, width_ - first);
    for (std::size_t column = 0; column < count; ++column) {
      out_[first + column] = static_cast<std::uint8_t>(columns >> (8 * column));
    }
  }
  rowsInBand_ = 0;
  if (layout_ == Layout::Pages) {
    next_.Chunk(out_);
    return;
  }
  // The whole picture as pages is no larger than the reader's own bit image.
  if (pages_.size() > std::numeric_limits<std::size_t>::max() - out_.size()) throw std::bad_alloc();
  pages_.insert(pages_.end(), out_.begin(), out_.end());
}

void BitRowFanout::Row(std::span<const std::uint8_t> bits) {
  std::span<const std::uint8_t> row = bits;
  if (invert_) {
    std::transform(bits.begin(), bits.end(), inverted_.begin(),
                   [](std::uint8_t b) { return static_cast<std::uint8_t>(~b); });
    // The unused low bits of the last byte stay 0.
    if (width_ % 8 != 0) inverted_.back() &= static_cast<std::uint8_t>(0xFF00U >> (width_ % 8));
    row = inverted_;
  }
  // The sinks are borrowed and must outlive this object. An inverted row lies in a buffer that the
  // next call overwrites, so a sink that needs it later has to copy it.
  for (BitRowSink* sink : sinks_) sink->Row(row);
}

}  // namespace dotpack
