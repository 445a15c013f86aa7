#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "platform/platform.h"
#include "platform/posix/errno_codes.h"
#include "platform/posix/system_calls.h"

namespace platform {
namespace {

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

std::optional<InputFile> InputFile::Open(const NativeString& path, ErrorCode& error) {
  FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.IsOpen()) {
    error = OpenErrorCode(errno, path);
    return std::nullopt;
  }
  // Opening a directory for reading succeeds here; Windows refuses it.
  struct stat info {};
  if (::fstat(file.Get(), &info) == 0 && S_ISDIR(info.st_mode)) {
    error = ErrorCodeFromErrno(EISDIR);
    return std::nullopt;
  }
  return InputFile(std::move(file));
}

std::optional<InputFile> InputFile::StandardInput(ErrorCode& error) {
  FileHandle file(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0));
  if (!file.IsOpen()) {
    error = ErrorCodeFromErrno(errno);
    return std::nullopt;
  }
  return InputFile(std::move(file));
}

std::size_t InputFile::Read(std::span<std::uint8_t> buffer) noexcept {
  return ReadFully(buffer, [fd = handle_.Get()](std::span<std::uint8_t> rest) {
    return SystemCall([&] { return ::read(fd, rest.data(), rest.size()); });
  });
}

bool InputFile::Seek(std::uint64_t offset) noexcept {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
  return ::lseek(handle_.Get(), static_cast<off_t>(offset), SEEK_SET) != -1;
}

std::optional<OutputFile> OutputFile::Create(const NativeString& path, ErrorCode& error) {
  FileHandle file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!file.IsOpen()) {
    error = OpenErrorCode(errno, path);
    return std::nullopt;
  }
  return OutputFile(std::move(file));
}

WriteResult OutputFile::Write(std::string_view bytes) noexcept {
  return WriteFully(bytes, [fd = handle_.Get()](std::string_view rest) {
    return SystemCall([&] { return ::write(fd, rest.data(), rest.size()); });
  });
}

void OutputFile::Truncate(std::uint64_t size) noexcept {
  // Best effort: a device such as /dev/full cannot be truncated and needs not be.
  (void)::ftruncate(handle_.Get(), static_cast<off_t>(size));
}

ErrorCode OutputFile::Close() noexcept {
  // EINTR is no failure: Linux has released the descriptor by then.
  if (::close(handle_.Release()) != 0 && errno != EINTR) return ErrorCodeFromErrno(errno);
  return 0;
}

}  // namespace platform
