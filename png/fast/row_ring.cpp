/*
 * Passes equal windows of one buffer between a filling thread and a taking thread. An index moves
 * from the free queue to the filler, through the full queue to the taker, and back once its rows
 * are done with. One mutex guards the queues and flags, but the bytes are used outside it by
 * whoever holds the window.
 */
#include "png/fast/row_ring.h"

#include <cstdint>
#include <new>

namespace dotsmith::png {
namespace {

std::size_t RingBytes(std::size_t count, std::size_t size) {
  // Dividing first catches a product that would wrap round to a buffer too small for its windows.
  if (size != 0 && count > SIZE_MAX / size) throw std::bad_array_new_length();
  return count * size;
}

}  // namespace

RowRing::RowRing(std::size_t count, std::size_t size) : bytes_(RingBytes(count, size)), size_(size) {
  for (std::size_t index = 0; index < count; ++index) free_.push_back(index);
}

std::optional<RowRing::Window> RowRing::Free() {
  std::unique_lock lock(mutex_);
  freed_.wait(lock, [this] { return !free_.empty() || stopped_; });
  if (stopped_) return std::nullopt;
  const std::size_t index = free_.front();
  free_.pop_front();
  return Window{index, bytes_.span().subspan(index * size_, size_)};
}

void RowRing::HandOver(const Window& window, std::size_t filled) {
  {
    const std::lock_guard lock(mutex_);
    if (stopped_) return;
    full_.push_back({window.index, window.bytes.first(filled)});
  }
  handed_.notify_one();
}

void RowRing::Close() {
  {
    const std::lock_guard lock(mutex_);
    closed_ = true;
  }
  handed_.notify_one();
}

std::optional<RowRing::Window> RowRing::Next() {
  std::unique_lock lock(mutex_);
  handed_.wait(lock, [this] { return !full_.empty() || closed_ || stopped_; });
  // Closing alone does not end the taking: windows still queued come out first, whereas a stop
  // abandons them.
  if (stopped_ || full_.empty()) return std::nullopt;
  const Window window = full_.front();
  full_.pop_front();
  return window;
}

void RowRing::GiveBack(std::size_t index) {
  {
    const std::lock_guard lock(mutex_);
    free_.push_back(index);
  }
  freed_.notify_one();
}

void RowRing::Stop() {
  {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  freed_.notify_one();
  handed_.notify_one();
}

}  // namespace dotsmith::png
