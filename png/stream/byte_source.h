// Where the reader's bytes come from: a file, or memory in tests and fuzzing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

namespace dotsmith::png {

class ByteSource {
public:
  virtual ~ByteSource() = default;
  // Fills up to buffer.size() bytes; fewer only at the end of the data.
  virtual std::size_t Read(std::span<std::uint8_t> buffer) = 0;
  // Goes back to `offset` bytes from the start, to read the data from there
  // again; false when the source cannot (a pipe), leaving it where it was.
  virtual bool Seek(std::uint64_t offset) = 0;
};

class MemorySource final : public ByteSource {
public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::size_t Read(std::span<std::uint8_t> buffer) override {
    const std::size_t count = std::min(buffer.size(), bytes_.size() - position_);
    if (count > 0) std::memcpy(buffer.data(), bytes_.data() + position_, count);
    position_ += count;
    return count;
  }
  bool Seek(std::uint64_t offset) override {
    position_ = static_cast<std::size_t>(std::min<std::uint64_t>(offset, bytes_.size()));
    return true;
  }

private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

}  // namespace dotsmith::png
