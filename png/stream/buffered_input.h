// Bounded read-ahead over a ByteSource, so that chunk headers and small
// chunks do not cost a system call each.
#pragma once

#include <cstdint>
#include <span>

#include "base/uninitialised_buffer.h"
#include "png/stream/byte_source.h"

namespace dotsmith::png {

class BufferedInput {
public:
  explicit BufferedInput(ByteSource& source);

  // Copies up to out.size() bytes; fewer only at the end of the data.
  std::size_t Read(std::span<std::uint8_t> out);
  // The same without reading ahead: for a caller who reads what follows
  // straight to where it is used, so that nothing is copied twice.
  std::size_t ReadNoFurther(std::span<std::uint8_t> out);
  // Passes over up to `count` bytes; returns how many there were.
  std::uint64_t Skip(std::uint64_t count);
  // Bytes of the source read so far.
  [[nodiscard]] std::uint64_t Position() const noexcept { return sourcePosition_ - (end_ - position_); }
  // Reads on from `offset` of the source; false when the source cannot go back.
  bool Seek(std::uint64_t offset);

private:
  bool Refill();
  // From the source into `out`, past the buffer.
  std::size_t ReadStraight(std::span<std::uint8_t> out);

  ByteSource& source_;
  UninitialisedBuffer<std::uint8_t> buffer_;
  std::size_t position_ = 0;
  std::size_t end_ = 0;
  bool exhausted_ = false;
  std::uint64_t sourcePosition_ = 0;  // bytes handed over by the source
};

}  // namespace dotsmith::png
