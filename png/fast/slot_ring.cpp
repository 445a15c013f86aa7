/*
 * Shares slots between one writer and several readers by means of running numbers: the writer's
 * count of published slots and each reader's next number, both turned into an index by remainder.
 * A per-slot count of outstanding readers falls with each release, and at zero the slot may be
 * refilled. The mutex guards this bookkeeping, while slot contents are written and read outside
 * it.
 */
#include "png/fast/slot_ring.h"

#include <algorithm>

namespace dotsmith::png {

SlotRing::SlotRing(std::size_t count, std::size_t size, std::size_t readers)
    : size_(size),
      slots_(count),
      filled_(count, 0),
      pending_(count, 0),
      next_(readers, 0),
      holds_(readers, std::vector<bool>(count, false)),
      left_(readers, false) {}

bool SlotRing::Deserted() const {
  return std::ranges::all_of(left_, [](bool left) { return left; });
}

std::optional<SlotRing::Slot> SlotRing::Acquire(const std::stop_token& stop) {
  std::size_t index = 0;
  {
    std::unique_lock lock(mutex_);
    index = static_cast<std::size_t>(published_ % slots_.size());
    // The wait reports whether its condition holds, so a slot already free is still given out
    // after a stop request.
    if (!changed_.wait(lock, stop, [&] { return pending_[index] == 0 || Deserted(); }) || Deserted()) {
      return std::nullopt;
    }
  }
  // No reader holds the slot or waits for it: it is the writer's alone.
  auto& buffer = slots_[index];
  if (!buffer) buffer.emplace(size_);
  return Slot{index, buffer->span()};
}

void SlotRing::Publish(const Slot& slot, std::size_t filled) {
  {
    const std::lock_guard lock(mutex_);
    filled_[slot.index] = std::min(filled, size_);
    // Readers that have left are not counted, as they would never release the slot.
    pending_[slot.index] = static_cast<std::size_t>(std::ranges::count(left_, false));
    ++published_;
  }
  // Writer and readers wait on the same condition variable, so waking just one could pick a thread
  // that cannot proceed.
  changed_.notify_all();
}

void SlotRing::Close() {
  {
    const std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

std::optional<SlotRing::Slot> SlotRing::Take(std::size_t reader, const std::stop_token& stop) {
  std::unique_lock lock(mutex_);
  std::uint64_t& next = next_.at(reader);
  if (left_[reader]) return std::nullopt;
  // After a close, a reader that is behind still gets the remaining slots; it ends when its number
  // reaches the published count.
  if (!changed_.wait(lock, stop, [&] { return next < published_ || closed_; }) || next == published_) {
    return std::nullopt;
  }
  const auto index = static_cast<std::size_t>(next % slots_.size());
  ++next;
  holds_[reader][index] = true;
  return Slot{index, slots_[index]->span().first(filled_[index])};
}

void SlotRing::Release(std::size_t reader, std::size_t index) {
  {
    const std::lock_guard lock(mutex_);
    // A repeated release is ignored, or the unsigned count could wrap below zero.
    if (!holds_.at(reader).at(index)) return;
    holds_[reader][index] = false;
    --pending_[index];
  }
  changed_.notify_all();
}

void SlotRing::Leave(std::size_t reader) {
  {
    const std::lock_guard lock(mutex_);
    if (left_.at(reader)) return;
    left_[reader] = true;
    // What it holds, and what was published for it and never taken.
    for (std::size_t index = 0; index < slots_.size(); ++index) {
      if (holds_[reader][index]) --pending_[index];
      holds_[reader][index] = false;
    }
    // With 4 slots, next 5 and published 7, numbers 5 and 6 lower the counts of slots 1 and 2.
    for (std::uint64_t number = next_[reader]; number < published_; ++number) --pending_[number % slots_.size()];
    next_[reader] = published_;
  }
  changed_.notify_all();
}

}  // namespace dotsmith::png
