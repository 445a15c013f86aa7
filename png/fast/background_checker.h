// The deflate checker on a second core, beside the inflating: it judges the
// zlib stream while the rows are decoded; its verdict is asked for once
// they are complete. It reads the stream from a ring of pieces, where it was
// read to, so that nothing is copied for it. Small images never start the
// thread (their time is start-up): there it checks each piece at once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <thread>

#include "inflate/deflate_checker.h"
#include "png/fast/piece_ring.h"

namespace dotsmith::png {

class BackgroundChecker {
public:
  // Output at which a thread starts paying for itself.
  static constexpr std::uint64_t kThreadFrom = std::uint64_t{4} << 20;

  // Checks the stream it is fed (Feed).
  explicit BackgroundChecker(std::uint64_t outputLimit);
  // Checks the stream written to `ring`, which must outlive it, as its
  // reader `reader`, on a thread of its own.
  BackgroundChecker(std::uint64_t outputLimit, PieceRing& ring, std::size_t reader);
  ~BackgroundChecker();
  BackgroundChecker(const BackgroundChecker&) = delete;
  BackgroundChecker& operator=(const BackgroundChecker&) = delete;
  BackgroundChecker(BackgroundChecker&&) = delete;
  BackgroundChecker& operator=(BackgroundChecker&&) = delete;

  // The next piece of the stream; ignored when the checker reads a ring of another's.
  void Feed(std::span<const std::uint8_t> piece);
  // Already known to refuse; does not wait.
  [[nodiscard]] bool Refused();
  // Waits for the checker to reach its verdict or the end of the stream (a
  // ring of another's must have been closed); true when it went through all
  // the output the rows need without finding anything zlib refuses.
  [[nodiscard]] bool Vouches();

private:
  static constexpr std::size_t kOwnReader = 0;

  // The stream's next bytes, its zlib header passed over.
  void Check(std::span<const std::uint8_t> bytes);
  [[nodiscard]] bool Finished() const noexcept;
  void Work(std::size_t reader);

  inflate::DeflateChecker checker_;
  std::uint64_t outputLimit_;
  std::size_t headerLeft_ = 2;
  std::optional<PieceRing> ownRing_;  // when fed, on a thread
  PieceRing* ring_ = nullptr;         // the ring the thread reads
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;   // the thread has checked all it will
  std::thread worker_;  // last: it starts once everything above exists
};

}  // namespace dotsmith::png
