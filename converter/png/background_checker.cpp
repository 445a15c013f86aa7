#include "background_checker.h"

namespace dotsmith::png {
namespace {
// Pieces waiting at most: the inflating waits beyond that, so memory stays bounded (4 MiB).
constexpr std::size_t kMostWaiting = 64;
}  // namespace

BackgroundChecker::BackgroundChecker(std::uint64_t outputLimit) : checker_(outputLimit), outputLimit_(outputLimit) {
  if (outputLimit >= kThreadFrom) worker_ = std::thread([this] { Work(); });
}

BackgroundChecker::~BackgroundChecker() {
  if (!worker_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void BackgroundChecker::Feed(std::span<const std::uint8_t> piece) {
  if (!worker_.joinable()) {
    checker_.Feed(piece);
    return;
  }
  std::vector<std::uint8_t> copy;
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.size() < kMostWaiting || finished_; });
    if (finished_) return;
    if (!spare_.empty()) {
      copy = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  // Copied outside the lock, so that the checker can take its next piece meanwhile.
  copy.assign(piece.begin(), piece.end());
  {
    const std::lock_guard lock(mutex_);
    if (finished_) return;
    queue_.push_back(std::move(copy));
  }
  changed_.notify_all();
}

bool BackgroundChecker::Refused() {
  if (!worker_.joinable()) return checker_.Refused();
  const std::lock_guard lock(mutex_);
  return finished_ && checker_.Refused();
}

bool BackgroundChecker::Vouches() {
  if (worker_.joinable()) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return (queue_.empty() && !checking_) || finished_; });
  }
  return !checker_.Refused() && checker_.Vouched() >= outputLimit_;
}

void BackgroundChecker::Work() {
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return !queue_.empty() || stopping_; });
    if (stopping_) return;
    std::vector<std::uint8_t> piece = std::move(queue_.front());
    queue_.pop_front();
    checking_ = true;
    lock.unlock();
    checker_.Feed(piece);
    const bool finished = checker_.Refused() || checker_.Vouched() >= outputLimit_;
    lock.lock();
    checking_ = false;
    spare_.push_back(std::move(piece));
    if (finished) {
      finished_ = true;
      queue_.clear();
    }
    changed_.notify_all();
  }
}

}  // namespace dotsmith::png
