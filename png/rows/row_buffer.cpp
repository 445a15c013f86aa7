/*
 * Holds inflated bytes between two marks: consumed_, where the next row starts, and filled_, where
 * the next write goes. NextRow moves the first, Fill the second, and MakeRoom slides both back.
 * Rows are handed out in place, so MakeRoom invalidates their spans.
 */
#include "png/rows/row_buffer.h"

#include <algorithm>
#include <cstring>

namespace dotsmith::png {
namespace {

std::size_t BufferSize(std::size_t size, std::size_t longestRow, std::uint64_t totalBytes) {
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, totalBytes));
  // With less than one row unread after a move, two longest rows leave room for at least another.
  return std::max(wanted, 2 * longestRow);
}

}  // namespace

RowBuffer::RowBuffer(std::size_t size, std::size_t longestRow, std::uint64_t totalBytes)
    : bytes_(BufferSize(size, longestRow, totalBytes)),
      zeros_(longestRow),
      priorCopy_(longestRow),
      prior_(zeros_),
      missing_(totalBytes) {}

void RowBuffer::MakeRoom(std::size_t rowLength) {
  if (bytes_.size() - filled_ >= rowLength) return;
  // The row above lives in the part about to be overwritten: keep a copy.
  if (prior_.data() != zeros_.data() && prior_.data() != priorCopy_.data()) {
    std::memcpy(priorCopy_.data(), prior_.data(), prior_.size());
    prior_ = std::span<const std::uint8_t>(priorCopy_.data(), prior_.size());
  }
  // The ranges may overlap, hence memmove. With filled_ 100 and consumed_ 90, 10 bytes move and
  // filled_ becomes 10.
  std::memmove(bytes_.data(), bytes_.data() + consumed_, filled_ - consumed_);
  filled_ -= consumed_;
  consumed_ = 0;
}

std::span<std::uint8_t> RowBuffer::FreeRoom() noexcept {
  const auto room = static_cast<std::size_t>(std::min<std::uint64_t>(bytes_.size() - filled_, missing_));
  return bytes_.span().subspan(filled_, room);
}

void RowBuffer::Fill(std::size_t count) noexcept {
  filled_ += count;
  missing_ -= count;
}

std::optional<RowBuffer::Row> RowBuffer::NextRow(std::size_t rowLength) noexcept {
  if (filled_ - consumed_ < rowLength) return std::nullopt;
  const std::span<std::uint8_t> row = bytes_.span().subspan(consumed_, rowLength);
  consumed_ += rowLength;
  const Row result{row[0], row.subspan(1), prior_.first(rowLength - 1)};
  // Points at bytes still filtered: the caller must unfilter them before it takes the next row.
  prior_ = result.data;
  return result;
}

void RowBuffer::StartPass() noexcept {
  // Needed before a pass with longer rows too: the last row's span would be too short for
  // NextRow's first().
  prior_ = zeros_;
}

}  // namespace dotsmith::png
