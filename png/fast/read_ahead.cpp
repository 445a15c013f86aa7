#include "png/fast/read_ahead.h"

#include "png/stream/fault.h"

namespace dotsmith::png {

ReadAhead::ReadAhead(IdatStream& stream, PieceRing& ring)
    : stream_(stream), ring_(ring), start_(stream.Here()), thread_([this] { Work(); }) {}

ReadAhead::~ReadAhead() {
  StopReading();
}

void ReadAhead::Work() noexcept {
  try {
    while (true) {
      const std::span<std::uint8_t> room = ring_.Room();
      if (room.empty()) break;  // stopped
      const std::span<const std::uint8_t> piece = stream_.NextPiece(room);
      if (piece.empty()) break;  // the file has ended
      // Only the place after the inflating's last piece can still be asked for.
      const std::uint64_t taken = taken_.load(std::memory_order_relaxed);
      while (!places_.empty() && firstPlace_ < taken) {
        places_.pop_front();
        ++firstPlace_;
      }
      places_.push_back(stream_.Here());
      ring_.Add(piece);
    }
  } catch (...) {
    failure_ = std::current_exception();
  }
  ring_.Close();
}

std::span<const std::uint8_t> ReadAhead::NextPiece() {
  const std::span<const std::uint8_t> piece = ring_.Next(kInflater);
  if (piece.empty()) {
    StopReading();
    if (failure_) std::rethrow_exception(failure_);
    return piece;
  }
  taken_.fetch_add(1, std::memory_order_relaxed);
  return piece;
}

void ReadAhead::StopReading() {
  if (!thread_.joinable()) return;
  ring_.StopWriting();
  thread_.join();
}

void ReadAhead::Finish() {
  StopReading();
  const std::uint64_t taken = taken_.load(std::memory_order_relaxed);
  const IdatStream::Place& place = taken == 0 ? start_ : places_.at(taken - firstPlace_);
  // A source that could go back before and cannot now has ended inside the image data.
  if (!stream_.Resume(place)) Fail(FaultKind::InvalidCrc);
  stream_.Finish();
}

}  // namespace dotsmith::png
