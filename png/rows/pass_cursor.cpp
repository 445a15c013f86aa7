/*
 * Walks the rows of the passes in file order, working out the row length once per pass, as it
 * changes only there. The sums over all passes are taken up front, before Advance or AdvanceWithin
 * moves the position.
 */
#include "png/rows/pass_cursor.h"

#include <algorithm>

namespace dotsmith::png {

PassCursor::PassCursor(const ImageHeader& header, std::size_t passCount)
    : header_(header), passes_(PassesOf(header.width, header.height, header.interlaced)) {
  // Cut before the sums, so that they cover only the passes kept.
  if (passCount < passes_.size()) passes_.resize(passCount);
  for (const Pass& pass : passes_) {
    longestRow_ = std::max(longestRow_, LengthOf(pass));
    totalBytes_ += std::uint64_t{LengthOf(pass)} * pass.height;
  }
  if (!passes_.empty()) rowLength_ = LengthOf(passes_.front());
}

std::size_t PassCursor::LengthOf(const Pass& pass) const noexcept {
  // A side is at most 65535 pixels of at most 8 bytes: the length fits any size_t.
  return static_cast<std::size_t>(1 + RowBytes(header_, pass.width));
}

bool PassCursor::Advance() noexcept {
  if (++rowInPass_ < CurrentPass().height) return false;
  rowInPass_ = 0;
  if (++passIndex_ < passes_.size()) rowLength_ = LengthOf(CurrentPass());
  return true;
}

std::size_t PassCursor::AdvanceWithin(std::size_t room) noexcept {
  std::size_t taken = 0;
  // With 5-byte rows and room for 12, two rows go by and 10 is returned. Past the last pass
  // rowLength_ keeps its old value, so Done() has to end the loop.
  while (!Done() && room - taken >= rowLength_) {
    taken += rowLength_;
    Advance();
  }
  return taken;
}

}  // namespace dotsmith::png
