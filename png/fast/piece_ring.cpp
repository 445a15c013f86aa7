/*
 * Passes pieces from one writer to several readers through reused slots. The writer gets space
 * from Room, fills it and calls Add, which queues a span of the slot; a reader's Next hands out
 * that span and, once it lies in a later slot, gives up the slot before through held_. Slot
 * numbers keep growing and are reduced only to find the memory, so comparing them shows who is
 * behind. mutex_ guards the queue, the readers' positions and the flags; slot_, fill_ and slots_
 * are the writer's alone.
 */
#include "png/fast/piece_ring.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

namespace dotsmith::png {
namespace {
// A slot with less room than this is left: no reader ever gets tiny pieces.
constexpr std::size_t kLeastRoom = std::size_t{16} * 1024;
// The slot held by a reader that has left.
constexpr std::uint64_t kNoSlot = std::numeric_limits<std::uint64_t>::max();
}  // namespace

PieceRing::PieceRing(std::size_t readers) : next_(readers, 0), held_(readers, 0) {}

UninitialisedBuffer<std::uint8_t>& PieceRing::Slot(std::uint64_t slot) {
  auto& buffer = slots_.at(slot % kSlots);
  if (!buffer) buffer.emplace(kSlotSize);
  return *buffer;
}

// A reader holding slot 3 leaves slot 10 free but not slot 11, which reuses its memory.
bool PieceRing::SlotFree(std::uint64_t slot) const {
  // Slot `slot` shares its memory with slot - kSlots, which every reader must be past.
  return std::all_of(held_.begin(), held_.end(),
                     [slot](std::uint64_t held) { return held == kNoSlot || held + kSlots > slot; });
}

std::span<std::uint8_t> PieceRing::Room() {
  if (kSlotSize - fill_ < kLeastRoom) {
    ++slot_;
    fill_ = 0;
  }
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return SlotFree(slot_) || writingStopped_; });
    if (writingStopped_) return {};
  }
  return Slot(slot_).span().subspan(fill_);
}

void PieceRing::Add(std::span<const std::uint8_t> piece) {
  while (!piece.empty()) {
    const std::span<std::uint8_t> room = Room();
    if (room.empty()) return;
    // Plain <= on pointers into different buffers has no specified result; std::less_equal orders
    // them all.
    const std::less_equal<const std::uint8_t*> notAfter;
    if (notAfter(room.data(), piece.data()) && notAfter(piece.data() + piece.size(), room.data() + room.size())) {
      // Measured from the slot's start to the piece's end: with fill_ at 100, 50 bytes placed 20
      // into the room give 170.
      fill_ = static_cast<std::size_t>(piece.data() + piece.size() - (room.data() - fill_));
      Append(slot_, piece);
      return;
    }
    const std::size_t count = std::min(room.size(), piece.size());
    std::memcpy(room.data(), piece.data(), count);
    fill_ += count;
    Append(slot_, room.first(count));
    piece = piece.subspan(count);
  }
}

void PieceRing::Append(std::uint64_t slot, std::span<const std::uint8_t> bytes) {
  {
    const std::lock_guard lock(mutex_);
    pieces_.push_back({slot, bytes});
  }
  changed_.notify_all();
}

void PieceRing::Close() {
  {
    const std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

void PieceRing::StopWriting() {
  {
    const std::lock_guard lock(mutex_);
    writingStopped_ = true;
  }
  changed_.notify_all();
}

std::span<const std::uint8_t> PieceRing::Next(std::size_t reader) {
  std::unique_lock lock(mutex_);
  std::uint64_t& next = next_.at(reader);
  changed_.wait(lock, [&] { return next < firstPiece_ + pieces_.size() || closed_ || readingStopped_; });
  if (readingStopped_ || next == firstPiece_ + pieces_.size()) return {};
  // Copied out, since the loop below may drop this very entry; held_ keeps its bytes from being
  // overwritten.
  const Piece piece = pieces_.at(static_cast<std::size_t>(next - firstPiece_));
  ++next;
  // Pieces every reader has taken are forgotten.
  while (!pieces_.empty() &&
         std::all_of(next_.begin(), next_.end(), [this](std::uint64_t n) { return n > firstPiece_; })) {
    pieces_.pop_front();
    ++firstPiece_;
  }
  // Another piece of the same slot frees nothing, so the writer is woken only when the slot
  // changes.
  if (held_.at(reader) != piece.slot && held_.at(reader) != kNoSlot) {
    held_.at(reader) = piece.slot;
    lock.unlock();
    changed_.notify_all();  // the writer may be waiting for the slot before
  }
  return piece.bytes;
}

void PieceRing::Leave(std::size_t reader) {
  {
    const std::lock_guard lock(mutex_);
    held_.at(reader) = kNoSlot;
    // Counts as past every piece, so the other readers can still have theirs forgotten.
    next_.at(reader) = std::numeric_limits<std::uint64_t>::max();
  }
  changed_.notify_all();
}

void PieceRing::StopReading() {
  {
    const std::lock_guard lock(mutex_);
    readingStopped_ = true;
  }
  changed_.notify_all();
}

}  // namespace dotsmith::png
