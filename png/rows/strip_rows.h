// The rows of the image data, unfiltered in place, out of strips that hold
// whole rows only and follow one another in file order. The row above the
// first row of a strip lives in the strip before it, which must stay as it
// is until that row has been taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "png/rows/interlace.h"
#include "png/rows/pass_cursor.h"
#include "png/stream/image_header.h"

namespace dotsmith::png {

class StripRows {
public:
  explicit StripRows(const ImageHeader& header);

  // The strip whose rows come next: whole rows, following the last strip's.
  void Start(std::span<std::uint8_t> strip) noexcept;

  struct Row {
    const Pass& pass;
    std::uint32_t rowInPass;
    std::span<const std::uint8_t> data;  // filter byte excluded
  };
  // The next row of the strip, unfiltered; none once the strip holds no
  // whole row more. From then on, the strips before this one are not needed.
  std::optional<Row> Next() noexcept;

private:
  PassCursor cursor_;
  std::size_t pixelBytes_;
  std::vector<std::uint8_t> zeros_;      // the row above a pass's first row
  std::span<const std::uint8_t> prior_;  // the row above the next one, unfiltered
  std::span<std::uint8_t> strip_;        // what is left of the strip
};

}  // namespace dotsmith::png
