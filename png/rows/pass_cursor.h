// Which row of which pass the image data holds next, and how long it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "png/rows/interlace.h"
#include "png/stream/image_header.h"

namespace dotsmith::png {

class PassCursor {
public:
  // Over the first `passCount` passes that hold data (all of them by default).
  explicit PassCursor(const ImageHeader& header, std::size_t passCount = SIZE_MAX);

  // True once the last row of the last pass has gone by (at once when no pass has pixels).
  [[nodiscard]] bool Done() const noexcept { return passIndex_ == passes_.size(); }
  [[nodiscard]] const Pass& CurrentPass() const noexcept { return passes_[passIndex_]; }
  // Which of the passes that hold data the current one is, from 0.
  [[nodiscard]] std::size_t PassIndex() const noexcept { return passIndex_; }
  [[nodiscard]] std::uint32_t RowInPass() const noexcept { return rowInPass_; }
  // The image row that the current row of the pass fills.
  [[nodiscard]] std::uint32_t ImageRow() const noexcept { return CurrentPass().y0 + rowInPass_ * CurrentPass().dy; }
  // Bytes of the current row in the image data, its filter byte included.
  [[nodiscard]] std::size_t RowLength() const noexcept { return rowLength_; }

  // Moves on to the next row; true when that row begins another pass (or the data is over).
  bool Advance() noexcept;
  // Moves on over as many whole rows as `room` bytes hold; the bytes they take.
  std::size_t AdvanceWithin(std::size_t room) noexcept;

  // The longest row of any pass, filter byte included (at least 1).
  [[nodiscard]] std::size_t LongestRow() const noexcept { return longestRow_; }
  // Bytes of all rows of all passes together.
  [[nodiscard]] std::uint64_t TotalBytes() const noexcept { return totalBytes_; }

private:
  [[nodiscard]] std::size_t LengthOf(const Pass& pass) const noexcept;

  ImageHeader header_;
  std::vector<Pass> passes_;
  std::size_t passIndex_ = 0;
  std::uint32_t rowInPass_ = 0;
  std::size_t rowLength_ = 0;
  std::size_t longestRow_ = 1;
  std::uint64_t totalBytes_ = 0;
};

}  // namespace dotsmith::png
