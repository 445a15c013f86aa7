#include "png/fast/read_ahead.h"

#include <algorithm>

#include "png/stream/fault.h"

namespace dotsmith::png {

ReadAhead::ReadAhead(IdatStream& stream, SlotRing& ring)
    : stream_(stream), ring_(ring), starts_(kSlots, stream.Here()) {}

void ReadAhead::Read(const std::stop_token& stop) noexcept {
  try {
    while (const auto slot = ring_.Acquire(stop)) {
      if (!Fill(*slot)) break;
    }
  } catch (...) {
    failure_ = std::current_exception();
  }
  ring_.Close();
}

bool ReadAhead::Fill(const SlotRing::Slot& slot) {
  starts_[slot.index] = stream_.Here();
  std::size_t filled = 0;
  bool more = true;
  try {
    while (more && filled < slot.bytes.size()) {
      const std::size_t got = stream_.NextPiece(slot.bytes.subspan(filled)).size();
      more = got > 0;  // none: the file has ended
      filled += got;
    }
  } catch (...) {
    // What was read before the failure is handed over first.
    if (filled > 0) ring_.Publish(slot, filled);
    throw;
  }
  if (filled > 0) ring_.Publish(slot, filled);
  return more;
}

std::span<const std::uint8_t> ReadAhead::NextPiece() {
  if (held_) ring_.Release(kInflater, held_->index);
  held_ = ring_.Take(kInflater, {});
  if (held_) return held_->bytes;
  ended_ = true;
  if (failure_) std::rethrow_exception(failure_);
  return {};
}

void ReadAhead::Finish() {
  if (ended_) stream_.Finish();
}

void ReadAhead::FinishAfterRows(std::size_t unused) {
  // From the start of the last piece, its bytes taken are read once more to
  // where they lie (nobody else reads them now), and no further.
  if (held_) {
    const std::span<std::uint8_t> bytes = held_->bytes;
    if (!stream_.Resume(starts_[held_->index])) Fail(FaultKind::InvalidCrc);
    const std::size_t taken = bytes.size() - std::min(unused, bytes.size());
    std::size_t at = 0;
    while (at < taken) {
      const std::size_t got = stream_.NextPiece(bytes.subspan(at, taken - at)).size();
      if (got == 0) Fail(FaultKind::InvalidCrc);  // the file changed since it was read
      at += got;
    }
  }
  stream_.Finish();
}

}  // namespace dotsmith::png
