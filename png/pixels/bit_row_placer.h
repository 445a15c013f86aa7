// The bit image's side of the image data: each unfiltered row reduced to
// bits and put in its place, interleaved for the passes of an interlaced image.
#pragma once

#include <vector>

#include "png/pixels/bit_image.h"
#include "png/pixels/row_reducer.h"
#include "png/rows/image_data_rows.h"

namespace dotsmith::png {

class BitRowPlacer final : public UnfilteredRowSink {
public:
  // `image` is zeroed: pass rows only set bits.
  BitRowPlacer(const RowReducer& reducer, BitImage& image);

  void Row(const Pass& pass, std::uint32_t rowInPass, std::span<const std::uint8_t> row) override;
  [[nodiscard]] bool CanStartAgain() const override { return true; }
  void StartAgain() override;

private:
  const RowReducer& reducer_;
  BitImage& image_;
  std::vector<std::uint8_t> passBits_;  // an interleaved pass's row, before its bits move into place
  std::uint32_t touched_ = 0;           // rows below this may hold bits: the store's other pages stay uncommitted
};

}  // namespace dotsmith::png
