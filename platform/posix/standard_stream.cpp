#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "errno_codes.h"
#include "platform.h"

namespace platform {

StandardStream::StandardStream(Which which) noexcept : which_(which) {}

namespace {
int Descriptor(StandardStream::Which which) {
  return which == StandardStream::Which::Output ? STDOUT_FILENO : STDERR_FILENO;
}
}  // namespace

bool StandardStream::IsOpen() const noexcept {
  return ::fcntl(Descriptor(which_), F_GETFD) != -1;
}

bool StandardStream::IsInteractive() const noexcept {
  return ::isatty(Descriptor(which_)) == 1;
}

ErrorCode StandardStream::Write(std::string_view bytes) noexcept {
  std::size_t total = 0;
  while (total < bytes.size()) {
    const ssize_t put = ::write(Descriptor(which_), bytes.data() + total, bytes.size() - total);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return ErrorCodeFromErrno(errno);
    total += static_cast<std::size_t>(put);
  }
  return 0;
}

}  // namespace platform
