/*
 * Looks up the fixed descriptor of standard output or error on each call and works on it directly;
 * nothing is opened or closed.
 */
#include <fcntl.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/system_calls.h"

namespace platform {

StandardStream::StandardStream(Which which) noexcept : which_(which) {}

namespace {
int Descriptor(StandardStream::Which which) {
  return which == StandardStream::Which::Output ? STDOUT_FILENO : STDERR_FILENO;
}
}  // namespace

bool StandardStream::IsOpen() const noexcept {
  // F_GETFD changes nothing and fails on a closed descriptor.
  return ::fcntl(Descriptor(which_), F_GETFD) != -1;
}

bool StandardStream::IsInteractive() const noexcept {
  return ::isatty(Descriptor(which_)) == 1;
}

ErrorCode StandardStream::Write(std::string_view bytes) noexcept {
  const int fd = Descriptor(which_);
  // The count is dropped: on failure, some bytes may already be out.
  return WriteFully(
             bytes,
             [fd](std::string_view rest) { return SystemCall([&] { return ::write(fd, rest.data(), rest.size()); }); })
      .error;
}

}  // namespace platform
