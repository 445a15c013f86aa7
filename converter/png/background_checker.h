// The deflate checker on a second core, beside the inflating: it is given a
// copy of each piece of input and judges it while the rows are decoded; its
// verdict is asked for once they are complete. Small images never start the
// thread (their time is start-up): there it checks each piece at once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "deflate_checker.h"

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

  void Feed(std::span<const std::uint8_t> piece);
  // Already known to refuse; does not wait.
  [[nodiscard]] bool Refused();
  // Waits for every piece fed so far; true when the checker went through
  // all the output the rows need without finding anything zlib refuses.
  [[nodiscard]] bool Vouches();

private:
  void Work();

  DeflateChecker checker_;
  std::uint64_t outputLimit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<std::uint8_t>> queue_;   // pieces not checked yet
  std::vector<std::vector<std::uint8_t>> spare_;  // buffers to reuse
  bool checking_ = false;                         // the worker holds a piece
  bool finished_ = false;                         // the checker needs no more input
  bool stopping_ = false;
  std::thread worker_;  // last: it starts once everything above exists
};

}  // namespace dotsmith::png
