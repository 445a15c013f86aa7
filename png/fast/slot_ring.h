// The one hand-over between the fast path's threads: a ring of equal slots
// that one writer fills and publishes in order, and that each reader takes in
// that order and releases when done. A slot is filled again only once every
// reader has released it (or left), so nothing handed over is ever copied.
// Each wait returns early, with nothing, once the caller's stop is requested.
//
//   writer:  Acquire -> write -> Publish ... Close
//   reader:  Take -> read -> Release ...     Leave
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

#include "base/uninitialised_buffer.h"

namespace dotsmith::png {

class SlotRing {
public:
  // `count` slots of `size` bytes, each allocated when first acquired, for `readers` readers.
  SlotRing(std::size_t count, std::size_t size, std::size_t readers);

  struct Slot {
    std::size_t index;
    std::span<std::uint8_t> bytes;  // all its room when acquired; the part published when taken
  };

  // The writer's side. A slot every reader has released, waiting for one;
  // none once every reader has left, or once `stop` is requested.
  std::optional<Slot> Acquire(const std::stop_token& stop);
  // Hands `slot` to every reader still there, its first `filled` bytes written.
  void Publish(const Slot& slot, std::size_t filled);
  // No more slots: the readers take those published, then none.
  void Close();

  // A reader's side. The next slot published, waiting for it; none once the
  // ring is closed and every slot taken, or once `stop` is requested.
  std::optional<Slot> Take(std::size_t reader, const std::stop_token& stop);
  // `reader` is done with the slot of this index.
  void Release(std::size_t reader, std::size_t index);
  // `reader` takes nothing more and releases what it holds: it never holds
  // the writer back again.
  void Leave(std::size_t reader);

private:
  [[nodiscard]] bool Deserted() const;

  std::size_t size_;
  std::vector<std::optional<UninitialisedBuffer<std::uint8_t>>> slots_;  // allocated by the writer
  std::mutex mutex_;
  std::condition_variable_any changed_;
  // Slots go round in order: the n-th published is slot n % count.
  std::uint64_t published_ = 0;
  std::vector<std::size_t> filled_;       // by index: the bytes published
  std::vector<std::size_t> pending_;      // by index: readers yet to release it
  std::vector<std::uint64_t> next_;       // by reader: the number of the next slot to take
  std::vector<std::vector<bool>> holds_;  // by reader, then index: taken and not released
  std::vector<bool> left_;                // by reader
  bool closed_ = false;
};

}  // namespace dotsmith::png
