/*
 * Cuts windows into rows and reverses each row's filter where it lies. Start sets the window and
 * Next takes rows off its front, while the pass cursor and prior row carry over between windows.
 */
#include "png/rows/windowed_rows.h"

#include <algorithm>

#include "png/rows/unfilter.h"

namespace dotsmith::png {

WindowedRows::WindowedRows(const ImageHeader& header)
    : cursor_(header),
      pixelBytes_(std::max<std::size_t>(1, BitsPerPixel(header) / 8)),
      zeros_(cursor_.LongestRow()),
      prior_(zeros_) {}

void WindowedRows::Start(std::span<std::uint8_t> window) noexcept {
  window_ = window;
}

std::optional<WindowedRows::Row> WindowedRows::Next() noexcept {
  if (cursor_.Done() || window_.size() < cursor_.RowLength()) return std::nullopt;
  const std::span<std::uint8_t> row = window_.first(cursor_.RowLength());
  window_ = window_.subspan(row.size());
  const std::span<std::uint8_t> data = row.subspan(1);
  Unfilter(row[0], data, prior_.first(data.size()), pixelBytes_);
  const Row result{cursor_.CurrentPass(), cursor_.RowInPass(), data};
  // The next row is unfiltered against this one's bytes in the window, not a copy; a pass's first
  // row gets zeros.
  prior_ = cursor_.Advance() ? std::span<const std::uint8_t>(zeros_) : data;
  return result;
}

}  // namespace dotsmith::png
