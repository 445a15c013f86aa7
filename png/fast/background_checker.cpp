/*
 * Judges a zlib stream either on the caller's thread, inside Feed, or on a worker that takes
 * pieces from a ring until the verdict is settled or the pieces end. Whether worker_ is joinable
 * tells the two apart. While the worker runs, checker_ belongs to it; done_, set under mutex_,
 * hands it back for the verdict.
 */
#include "png/fast/background_checker.h"

#include <algorithm>

namespace dotsmith::png {

BackgroundChecker::BackgroundChecker(std::uint64_t outputLimit) : checker_(outputLimit), outputLimit_(outputLimit) {
  if (outputLimit < kThreadFrom) return;
  ring_ = &ownRing_.emplace(1);
  worker_ = std::thread([this] { Work(kOwnReader); });
}

BackgroundChecker::BackgroundChecker(std::uint64_t outputLimit, PieceRing& ring, std::size_t reader)
    : checker_(outputLimit), outputLimit_(outputLimit), ring_(&ring) {
  worker_ = std::thread([this, reader] { Work(reader); });
}

BackgroundChecker::~BackgroundChecker() {
  if (!worker_.joinable()) return;
  // Wakes a worker waiting in Next, for which the join would otherwise wait forever.
  ring_->StopReading();
  worker_.join();
}

void BackgroundChecker::Feed(std::span<const std::uint8_t> piece) {
  if (ownRing_) {
    ownRing_->Add(piece);
  } else if (!worker_.joinable()) {
    Check(piece);
  }
}

void BackgroundChecker::Check(std::span<const std::uint8_t> bytes) {
  // A first piece of one byte is skipped whole and leaves headerLeft_ at 1, so the next loses one
  // byte too.
  const std::size_t header = std::min(headerLeft_, bytes.size());
  headerLeft_ -= header;
  checker_.Feed(bytes.subspan(header));
}

bool BackgroundChecker::Finished() const noexcept {
  return checker_.Refused() || checker_.Vouched() >= outputLimit_;
}

bool BackgroundChecker::Refused() {
  if (!worker_.joinable()) return checker_.Refused();
  const std::lock_guard lock(mutex_);
  return done_ && checker_.Refused();
}

bool BackgroundChecker::Vouches() {
  if (worker_.joinable()) {
    // Without this, a worker that has taken every piece would wait for more and done_ would never
    // be set.
    if (ownRing_) ownRing_->Close();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return done_; });
  }
  return !checker_.Refused() && checker_.Vouched() >= outputLimit_;
}

void BackgroundChecker::Work(std::size_t reader) {
  while (true) {
    const std::span<const std::uint8_t> piece = ring_->Next(reader);
    if (piece.empty()) break;
    Check(piece);
    if (Finished()) break;
  }
  // What follows is not needed: the writer is never held back for it.
  ring_->Leave(reader);
  {
    const std::lock_guard lock(mutex_);
    done_ = true;
  }
  changed_.notify_all();
}

}  // namespace dotsmith::png
