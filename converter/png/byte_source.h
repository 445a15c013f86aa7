// Where the reader's bytes come from: a file, or memory in tests and fuzzing.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

namespace dotsmith::png {

class ByteSource {
public:
  virtual ~ByteSource() = default;
  // Fills up to buffer.size() bytes; fewer only at the end of the data.
  virtual std::size_t Read(std::span<std::uint8_t> buffer) = 0;
};

class MemorySource final : public ByteSource {
public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::size_t Read(std::span<std::uint8_t> buffer) override {
    const std::size_t count = buffer.size() < bytes_.size() ? buffer.size() : bytes_.size();
    if (count > 0) std::memcpy(buffer.data(), bytes_.data(), count);
    bytes_ = bytes_.subspan(count);
    return count;
  }

private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace dotsmith::png
