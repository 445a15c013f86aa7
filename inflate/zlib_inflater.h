// zlib's inflate state, owned.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <span>

namespace dotsmith::inflate {

class Inflater {
public:
  // zlib's result when it cannot start (Z_MEM_ERROR among others).
  struct StartFailure {
    int code;
  };
  Inflater();  // throws StartFailure
  ~Inflater();
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  Inflater(Inflater&&) = delete;
  Inflater& operator=(Inflater&&) = delete;

  [[nodiscard]] bool NeedsInput() const noexcept { return stream_.avail_in == 0; }
  void SetInput(std::span<const std::uint8_t> input) noexcept;

  struct Result {
    int code;              // zlib's result
    std::size_t produced;  // bytes written to the output
  };
  Result Inflate(std::span<std::uint8_t> output) noexcept;

private:
  z_stream stream_{};
};

}  // namespace dotsmith::inflate
