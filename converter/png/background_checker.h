// The deflate checker on a second core, beside the inflating: it judges the
// input while the rows are decoded; its verdict is asked for once they are
// complete. The input is read straight into the checker's slots (Room), so
// that the inflating side never copies it; a slot goes to the checker once
// full, and is written again only once checked. Small images never start the
// thread (their time is start-up): there it checks each piece at once.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <thread>

#include "deflate_checker.h"
#include "uninitialised_buffer.h"

namespace dotsmith::png {

class BackgroundChecker {
public:
  // Output at which a thread starts paying for itself.
  static constexpr std::uint64_t kThreadFrom = std::uint64_t{4} << 20;

  explicit BackgroundChecker(std::uint64_t outputLimit);
  ~BackgroundChecker();
  BackgroundChecker(const BackgroundChecker&) = delete;
  BackgroundChecker& operator=(const BackgroundChecker&) = delete;
  BackgroundChecker(BackgroundChecker&&) = delete;
  BackgroundChecker& operator=(BackgroundChecker&&) = delete;

  // Where the next piece is best put: a piece fed from the start of this
  // room (or, in an empty slot, from anywhere in it) is not copied. Waits
  // while every slot is still the checker's. Empty once the checker needs
  // no more input.
  std::span<std::uint8_t> Room();
  // The next piece of the stream, from the room or from anywhere else.
  void Feed(std::span<const std::uint8_t> piece);
  // Already known to refuse; does not wait.
  [[nodiscard]] bool Refused();
  // Waits for every piece fed so far; true when the checker went through
  // all the output the rows need without finding anything zlib refuses.
  [[nodiscard]] bool Vouches();

private:
  // 4 MiB of input at most ahead of the checker; the inflating waits beyond that.
  static constexpr std::size_t kSlots = 8;
  static constexpr std::size_t kSlotSize = std::size_t{512} * 1024;

  UninitialisedBuffer<std::uint8_t>& Slot(std::size_t index);
  void HandOver();
  void Work();

  DeflateChecker checker_;
  std::uint64_t outputLimit_;
  std::array<std::optional<UninitialisedBuffer<std::uint8_t>>, kSlots> slots_;  // allocated when first used
  // The slot being filled: slot (handedOver_ % kSlots), its bytes [begin_, fill_) fed so far.
  std::size_t begin_ = 0;
  std::size_t fill_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t handedOver_ = 0;  // slots given to the checker
  std::uint64_t checked_ = 0;     // of those, the slots it is done with
  std::array<std::size_t, kSlots> starts_{};  // where each handed-over slot's bytes begin and end
  std::array<std::size_t, kSlots> ends_{};
  bool finished_ = false;  // the checker needs no more input
  bool stopping_ = false;
  std::thread worker_;  // last: it starts once everything above exists
};

}  // namespace dotsmith::png
