/*
 * Unfilters rows in place inside strips of inflated data handed over one by one. The cursor and
 * the row above carry over from strip to strip, so strips must come in file order.
 */
#include "png/rows/strip_rows.h"

#include <algorithm>

#include "png/rows/unfilter.h"

namespace dotsmith::png {

StripRows::StripRows(const ImageHeader& header)
    : cursor_(header),
      pixelBytes_(std::max<std::size_t>(1, BitsPerPixel(header) / 8)),
      zeros_(cursor_.LongestRow()),
      prior_(zeros_) {}

void StripRows::Start(std::span<std::uint8_t> strip) noexcept {
  strip_ = strip;
}

std::optional<StripRows::Row> StripRows::Next() noexcept {
  // Leftover bytes short of a whole row are not carried into the next strip.
  if (cursor_.Done() || strip_.size() < cursor_.RowLength()) return std::nullopt;
  const std::span<std::uint8_t> row = strip_.first(cursor_.RowLength());
  strip_ = strip_.subspan(row.size());
  const std::span<std::uint8_t> data = row.subspan(1);
  Unfilter(row[0], data, prior_.first(data.size()), pixelBytes_);
  const Row result{cursor_.CurrentPass(), cursor_.RowInPass(), data};
  // May point into the current strip, whose memory must outlive the first Next() on the following
  // one.
  prior_ = cursor_.Advance() ? std::span<const std::uint8_t>(zeros_) : data;
  return result;
}

}  // namespace dotsmith::png
