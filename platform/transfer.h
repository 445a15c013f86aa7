// Whole transfers out of partial ones: a read or write call of the system may
// move fewer bytes than asked, so these loops call again until all are
// through. Each system's layer passes in its one call, and a test a stand-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/platform.h"

namespace platform {

// What one call moved, and the error that stopped it (0 for none).
struct Moved {
  std::size_t bytes;
  ErrorCode error;
};

// The code of a full disk, which a write that takes nothing stands for.
inline constexpr ErrorCode kDiskFull = 112;

// Reads with `read(rest)` until the buffer is full, a call moves nothing
// (the end of the file) or fails; a read error counts as the end.
template <class Read>
std::size_t ReadFully(std::span<std::uint8_t> buffer, Read read) {
  std::size_t total = 0;
  while (total < buffer.size()) {
    const Moved moved = read(buffer.subspan(total));
    total += moved.bytes;
    if (moved.error != 0 || moved.bytes == 0) break;
  }
  return total;
}

// Writes with `write(rest)` until all bytes are through or a call fails.
template <class Write>
WriteResult WriteFully(std::string_view bytes, Write write) {
  std::size_t total = 0;
  while (total < bytes.size()) {
    const Moved moved = write(bytes.substr(total));
    total += moved.bytes;
    if (moved.error != 0) return {total, moved.error};
    if (moved.bytes == 0) return {total, kDiskFull};
  }
  return {total, 0};
}

}  // namespace platform
