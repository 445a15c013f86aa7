#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "errno_codes.h"
#include "platform.h"

namespace platform {
namespace {

int Descriptor(const FileHandle& handle) noexcept {
  return static_cast<int>(handle.Get());
}

// Windows tells a missing directory (3) from a missing file (2); POSIX says
// ENOENT for both, so look at the directory part of the path.
ErrorCode OpenErrorCode(int error, const NativeString& path) {
  if (error != ENOENT) return ErrorCodeFromErrno(error);
  const auto slash = path.find_last_of('/');
  if (slash == NativeString::npos || slash == 0) return 2;
  struct stat info {};
  const NativeString directory = path.substr(0, slash);
  if (::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return 3;
  return 2;
}

}  // namespace

void CloseFileHandle(std::intptr_t handle) noexcept {
  ::close(static_cast<int>(handle));
}

std::optional<InputFile> InputFile::Open(const NativeString& path, ErrorCode& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = OpenErrorCode(errno, path);
    return std::nullopt;
  }
  // Opening a directory for reading succeeds here; Windows refuses it.
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    error = ErrorCodeFromErrno(EISDIR);
    return std::nullopt;
  }
  return InputFile(fd);
}

std::size_t InputFile::Read(std::span<std::uint8_t> buffer) noexcept {
  std::size_t total = 0;
  while (total < buffer.size()) {
    const ssize_t got = ::read(Descriptor(handle_), buffer.data() + total, buffer.size() - total);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    total += static_cast<std::size_t>(got);
  }
  return total;
}

bool InputFile::Seek(std::uint64_t offset) noexcept {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
  return ::lseek(Descriptor(handle_), static_cast<off_t>(offset), SEEK_SET) != -1;
}

std::optional<OutputFile> OutputFile::Create(const NativeString& path, ErrorCode& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = OpenErrorCode(errno, path);
    return std::nullopt;
  }
  return OutputFile(fd);
}

OutputFile::WriteResult OutputFile::Write(std::span<const std::uint8_t> bytes) noexcept {
  std::size_t total = 0;
  while (total < bytes.size()) {
    const ssize_t put = ::write(Descriptor(handle_), bytes.data() + total, bytes.size() - total);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return {total, ErrorCodeFromErrno(errno)};
    if (put == 0) return {total, ErrorCodeFromErrno(ENOSPC)};
    total += static_cast<std::size_t>(put);
  }
  return {total, 0};
}

void OutputFile::Truncate(std::uint64_t size) noexcept {
  // Best effort: a device such as /dev/full cannot be truncated and needs not be.
  (void)::ftruncate(Descriptor(handle_), static_cast<off_t>(size));
}

ErrorCode OutputFile::Close() noexcept {
  const auto fd = static_cast<int>(handle_.Release());
  if (::close(fd) != 0 && errno != EINTR) return ErrorCodeFromErrno(errno);
  return 0;
}

}  // namespace platform
