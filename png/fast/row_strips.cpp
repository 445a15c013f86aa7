/*
 * Sizes the strips for an image and runs the loop that unfilters them into the sink. Each strip
 * taken from the ring is walked row by row, and up to two are held at once because unfiltering
 * looks back one row.
 */
#include "png/fast/row_strips.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "png/rows/pass_cursor.h"
#include "png/rows/strip_rows.h"

namespace dotsmith::png {
namespace {
constexpr std::size_t kStridesPerStrip = 4;
constexpr std::uint64_t kStripsAtLeast = 8;
}  // namespace

std::size_t StripBytes(const ImageHeader& header, std::size_t stride) {
  const PassCursor cursor(header);
  const std::size_t strides = stride > SIZE_MAX / kStridesPerStrip ? SIZE_MAX : stride * kStridesPerStrip;
  // With 256 KiB strides and 4 MiB of rows, four strides make 1 MiB but an eighth is 512 KiB, so
  // 512 KiB is wanted.
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(strides, cursor.TotalBytes() / kStripsAtLeast));
  return std::max(wanted, cursor.LongestRow());
}

void UnfilterStrips(SlotRing& strips, const ImageHeader& header, UnfilteredRowSink& sink, const std::stop_token& stop) {
  StripRows rows(header);
  std::optional<std::size_t> before;  // the strip that holds the row above the next one
  while (const auto strip = strips.Take(kUnfilterer, stop)) {
    rows.Start(strip->bytes);
    bool tookRow = false;
    while (const auto row = rows.Next()) {
      // The earlier strip can go only now: producing this first row needed the row above it.
      if (!tookRow && before) strips.Release(kUnfilterer, *before);
      tookRow = true;
      sink.Row(row->pass, row->rowInPass, row->data);
    }
    // Only the last strip published can hold no whole row.
    if (tookRow) {
      before = strip->index;
    } else {
      strips.Release(kUnfilterer, strip->index);
    }
  }
}

}  // namespace dotsmith::png
