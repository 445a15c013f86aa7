/*
 * Serves reads from a 64 KiB buffer and goes to the source when that runs dry. The unread bytes
 * are those from position_ to end_, and the source stands that many bytes ahead of the caller. A
 * short read from the source marks it exhausted, and only Seek clears that.
 */
#include "png/stream/buffered_input.h"

#include <algorithm>
#include <cstring>

namespace dotsmith::png {
namespace {
constexpr std::size_t kBufferSize = std::size_t{64} * 1024;
}

BufferedInput::BufferedInput(ByteSource& source) : source_(source), buffer_(kBufferSize) {}

// Overwrites the buffer, so it may run only once position_ has reached end_.
bool BufferedInput::Refill() {
  if (exhausted_) return false;
  position_ = 0;
  end_ = source_.Read(buffer_.span());
  sourcePosition_ += end_;
  if (end_ < buffer_.size()) exhausted_ = true;
  return end_ > 0;
}

std::size_t BufferedInput::Read(std::span<std::uint8_t> out) {
  std::size_t copied = 0;
  while (copied < out.size()) {
    if (position_ == end_) {
      // Large reads go straight to the destination.
      if (out.size() - copied >= buffer_.size() && !exhausted_) {
        copied += ReadStraight(out.subspan(copied));
        continue;
      }
      if (!Refill()) break;
    }
    const std::size_t count = std::min(out.size() - copied, end_ - position_);
    std::memcpy(out.data() + copied, buffer_.data() + position_, count);
    position_ += count;
    copied += count;
  }
  return copied;
}

// Empties the buffer before touching the source, which keeps the bytes in order. With 5 bytes
// buffered and 12 wanted, exactly 7 come from the source, so the buffer stays empty and the next
// read can also go straight to its destination.
std::size_t BufferedInput::ReadNoFurther(std::span<std::uint8_t> out) {
  const std::size_t buffered = std::min(out.size(), end_ - position_);
  std::memcpy(out.data(), buffer_.data() + position_, buffered);
  position_ += buffered;
  if (buffered == out.size() || exhausted_) return buffered;
  return buffered + ReadStraight(out.subspan(buffered));
}

std::size_t BufferedInput::ReadStraight(std::span<std::uint8_t> out) {
  const std::size_t got = source_.Read(out);
  sourcePosition_ += got;
  if (got < out.size()) exhausted_ = true;
  return got;
}

std::uint64_t BufferedInput::Skip(std::uint64_t count) {
  std::uint64_t skipped = 0;
  while (skipped < count) {
    if (position_ == end_ && !Refill()) break;
    const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(count - skipped, end_ - position_));
    position_ += step;
    skipped += step;
  }
  return skipped;
}

bool BufferedInput::Seek(std::uint64_t offset) {
  if (!source_.Seek(offset)) return false;
  // What is buffered belongs to the old place and is dropped, but only after the source has moved:
  // a failed seek leaves reading undisturbed.
  position_ = end_ = 0;
  exhausted_ = false;
  sourcePosition_ = offset;
  return true;
}

}  // namespace dotsmith::png
