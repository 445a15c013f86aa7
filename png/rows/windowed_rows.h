// The rows of the image data, unfiltered in place, out of windows that hold
// whole rows only and follow one another in file order. The row above the
// first row of a window lives in the window before it, which must stay as it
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

class WindowedRows {
public:
  explicit WindowedRows(const ImageHeader& header);

  // The window whose rows come next: whole rows, following the last window's.
  void Start(std::span<std::uint8_t> window) noexcept;

  struct Row {
    const Pass& pass;
    std::uint32_t rowInPass;
    std::span<const std::uint8_t> data;  // filter byte excluded
  };
  // The next row of the window, unfiltered; none once the window holds no
  // whole row more. From then on, the windows before this one are not needed.
  std::optional<Row> Next() noexcept;

private:
  PassCursor cursor_;
  std::size_t pixelBytes_;
  std::vector<std::uint8_t> zeros_;      // the row above a pass's first row
  std::span<const std::uint8_t> prior_;  // the row above the next one, unfiltered
  std::span<std::uint8_t> window_;       // what is left of the window
};

}  // namespace dotsmith::png
