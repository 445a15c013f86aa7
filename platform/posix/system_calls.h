// The loops around read and write: interrupted calls are repeated, short
// transfers continued. The system call comes in as a parameter, so that a
// test can stand in for the kernel with one that is interrupted or stalls.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "errno_codes.h"
#include "platform.h"

namespace platform {

// Calls `call` until it does not fail with EINTR; returns its last result.
template <class Call>
auto RetryWhileInterrupted(Call call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

// Reads with `read(data, count)` (as ::read on one descriptor) until the
// buffer is full, the end is reached or a call fails; returns the bytes read.
template <class Read>
std::size_t ReadFully(std::span<std::uint8_t> buffer, Read read) {
  std::size_t total = 0;
  while (total < buffer.size()) {
    const ssize_t got = RetryWhileInterrupted([&] { return read(buffer.data() + total, buffer.size() - total); });
    if (got <= 0) break;
    total += static_cast<std::size_t>(got);
  }
  return total;
}

// Writes with `write(data, count)` (as ::write on one descriptor) until all
// bytes are through or a call fails; a call that takes nothing counts as a full disk.
template <class Write>
WriteResult WriteFully(std::string_view bytes, Write write) {
  std::size_t total = 0;
  while (total < bytes.size()) {
    const ssize_t put = RetryWhileInterrupted([&] { return write(bytes.data() + total, bytes.size() - total); });
    if (put < 0) return {total, ErrorCodeFromErrno(errno)};
    if (put == 0) return {total, ErrorCodeFromErrno(ENOSPC)};
    total += static_cast<std::size_t>(put);
  }
  return {total, 0};
}

}  // namespace platform
