// One read or write call on a descriptor, repeated while a signal interrupts
// it. The call comes in as a parameter, so that a test can stand in for the
// kernel with one that is interrupted.
#pragma once

#include <sys/types.h>

#include <cerrno>

#include "platform/posix/errno_codes.h"
#include "platform/transfer.h"

namespace platform {

// Calls `call` until it does not fail with EINTR; returns its last result.
template <class Call>
auto RetryWhileInterrupted(Call call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

// `call` as ::read or ::write on one descriptor, its result as bytes moved or the error.
template <class Call>
Moved SystemCall(Call call) {
  const ssize_t result = RetryWhileInterrupted(call);
  if (result < 0) return {0, ErrorCodeFromErrno(errno)};
  return {static_cast<std::size_t>(result), 0};
}

}  // namespace platform
