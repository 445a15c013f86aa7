/*
 * Passes compressed input to a DeflateChecker, directly for small outputs or through a ring of
 * slots to a worker thread for large ones. One feeding thread asks Room for space and calls Feed;
 * HandOver publishes a slot by raising handedOver_, and Work raises checked_ when done with it.
 * The counters, slot bounds and flags change under mutex_, and changed_ wakes either side. begin_
 * and fill_ belong to the feeding side alone.
 */
#include "background_checker.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace dotsmith::png {
namespace {
// A slot with less room than this goes to the checker: ISA-L then never gets tiny pieces.
constexpr std::size_t kLeastRoom = std::size_t{16} * 1024;
}  // namespace

BackgroundChecker::BackgroundChecker(std::uint64_t outputLimit) : checker_(outputLimit), outputLimit_(outputLimit) {
  // Below 4 MiB of output worker_ stays unstarted, and joinable() then selects the direct path in
  // the other methods.
  if (outputLimit >= kThreadFrom) worker_ = std::thread([this] { Work(); });
}

BackgroundChecker::~BackgroundChecker() {
  if (!worker_.joinable()) return;
  {
    // Setting the flag under the lock keeps the worker from missing the wake-up between its test
    // and its wait, which would leave join() hanging.
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

UninitialisedBuffer<std::uint8_t>& BackgroundChecker::Slot(std::size_t index) {
  auto& slot = slots_.at(index);
  if (!slot) slot.emplace(kSlotSize);
  return *slot;
}

std::span<std::uint8_t> BackgroundChecker::Room() {
  // Checked at once, every piece can go to the same place.
  if (!worker_.joinable()) return Slot(0).span();
  if (kSlotSize - fill_ < kLeastRoom) HandOver();
  {
    std::unique_lock lock(mutex_);
    // The difference is the number of slots still in use. With handedOver_ 9 and checked_ 1 all 8
    // are taken; once checked_ is 2, slot 9 % 8 = 1 is free.
    changed_.wait(lock, [this] { return handedOver_ - checked_ < kSlots || finished_; });
  }
  return Slot(handedOver_ % kSlots).span().subspan(fill_);
}

void BackgroundChecker::Feed(std::span<const std::uint8_t> piece) {
  if (!worker_.joinable()) {
    checker_.Feed(piece);
    return;
  }
  while (!piece.empty()) {
    const std::span<std::uint8_t> room = Room();
    const std::uint8_t* slot = room.data() - fill_;
    // Read into the room already: in place, after any bytes not for the
    // checker (the zlib header) while the slot holds nothing else.
    const std::less_equal<const std::uint8_t*> notAfter;
    // std::less_equal orders even unrelated pointers, which the built-in operator does not
    // promise; the piece may lie outside the slot.
    const bool inPlace = notAfter(room.data(), piece.data()) && notAfter(piece.data() + piece.size(), slot + kSlotSize) &&
                         (piece.data() == room.data() || begin_ == fill_);
    if (inPlace) {
      if (begin_ == fill_) begin_ = static_cast<std::size_t>(piece.data() - slot);
      fill_ = static_cast<std::size_t>(piece.data() + piece.size() - slot);
      return;
    }
    const std::size_t count = std::min(room.size(), piece.size());
    std::memcpy(room.data(), piece.data(), count);
    fill_ += count;
    piece = piece.subspan(count);
  }
}

void BackgroundChecker::HandOver() {
  if (fill_ > begin_) {
    {
      const std::lock_guard lock(mutex_);
      // After the verdict nothing more is queued; the bytes are dropped and the slot is reused.
      if (!finished_) {
        const std::size_t slot = handedOver_ % kSlots;
        starts_.at(slot) = begin_;
        ends_.at(slot) = fill_;
        ++handedOver_;
      }
    }
    changed_.notify_all();
  }
  begin_ = fill_ = 0;
}

bool BackgroundChecker::Refused() {
  if (!worker_.joinable()) return checker_.Refused();
  const std::lock_guard lock(mutex_);
  return finished_ && checker_.Refused();
}

bool BackgroundChecker::Vouches() {
  if (worker_.joinable()) {
    HandOver();
    std::unique_lock lock(mutex_);
    // Once this holds the worker is not inside Feed, so checker_ can be read below without the
    // lock.
    changed_.wait(lock, [this] { return checked_ == handedOver_ || finished_; });
  }
  return !checker_.Refused() && checker_.Vouched() >= outputLimit_;
}

void BackgroundChecker::Work() {
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return checked_ < handedOver_ || stopping_; });
    if (stopping_) return;
    const std::size_t slot = checked_ % kSlots;
    const std::span<const std::uint8_t> bytes =
        slots_.at(slot)->span().subspan(starts_.at(slot), ends_.at(slot) - starts_.at(slot));
    // Checking runs unlocked so that feeding can go on; this slot is not refilled until checked_
    // rises.
    lock.unlock();
    checker_.Feed(bytes);
    const bool finished = checker_.Refused() || checker_.Vouched() >= outputLimit_;
    lock.lock();
    ++checked_;
    // Slots not checked now never will be: they are free at once.
    if (finished) {
      finished_ = true;
      checked_ = handedOver_;
    }
    changed_.notify_all();
  }
}

}  // namespace dotsmith::png
