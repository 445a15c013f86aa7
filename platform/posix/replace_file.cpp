// Output files as trusted tools write them: see OutputDestination in platform.h.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/platform.h"
#include "platform/posix/errno_codes.h"
#include "platform/posix/pending_files.h"
#include "platform/temporary_name.h"

namespace platform {
namespace {

constexpr ErrorCode kAccessDenied = 5;
constexpr int kMostLinks = 40;  // as the kernel follows them

// What an output path leads to, symbolic links followed.
struct Resolved {
  enum class Kind { Missing, Regular, Stream, Folder };
  Kind kind = Kind::Missing;
  NativeString path;  // the file to make or replace; for a stream, the path as given
  struct stat info {};
};

struct FreeDeleter {
  void operator()(char* text) const noexcept { std::free(text); }
};

NativeString Folder(const NativeString& path) {
  const auto slash = path.find_last_of('/');
  if (slash == NativeString::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

NativeString FileName(const NativeString& path) {
  const auto slash = path.find_last_of('/');
  return slash == NativeString::npos ? path : path.substr(slash + 1);
}

// The canonical path of an existing file, or errno.
std::optional<NativeString> Canonical(const NativeString& path, int& error) {
  const std::unique_ptr<char, FreeDeleter> resolved(::realpath(path.c_str(), nullptr));
  if (!resolved) {
    error = errno;
    return std::nullopt;
  }
  return NativeString(resolved.get());
}

// The link's text, read relative to the link's folder.
std::optional<NativeString> LinkTarget(const NativeString& link, int& error) {
  NativeString text(PATH_MAX, '\0');
  const ssize_t length = ::readlink(link.c_str(), text.data(), text.size());
  if (length < 0 || static_cast<std::size_t>(length) >= text.size()) {
    error = length < 0 ? errno : ENAMETOOLONG;
    return std::nullopt;
  }
  text.resize(static_cast<std::size_t>(length));
  if (!text.empty() && text.front() == '/') return text;
  return Folder(link) + "/" + text;
}

// Follows `path` through links: a link that leads nowhere leads to the file
// it names, which is created. A device reached through a link (/dev/stdout)
// keeps the path as given, since /proc's links name no file.
std::optional<Resolved> Resolve(const NativeString& path, int& error) {
  NativeString current = path;
  for (int links = 0; links <= kMostLinks; ++links) {
    Resolved result;
    if (::stat(current.c_str(), &result.info) == 0) {
      if (S_ISDIR(result.info.st_mode)) {
        result.kind = Resolved::Kind::Folder;
      } else if (!S_ISREG(result.info.st_mode)) {
        result.kind = Resolved::Kind::Stream;
        result.path = path;
        return result;
      } else {
        result.kind = Resolved::Kind::Regular;
      }
      const auto canonical = Canonical(current, error);
      if (!canonical) return std::nullopt;
      result.path = *canonical;
      return result;
    }
    if (errno != ENOENT) {
      error = errno;
      return std::nullopt;
    }
    struct stat link {};
    if (::lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
      const auto folder = Canonical(Folder(current), error);
      if (!folder) return std::nullopt;
      result.path = (*folder == "/" ? "" : *folder) + "/" + FileName(current);
      return result;
    }
    const auto next = LinkTarget(current, error);
    if (!next) return std::nullopt;
    current = *next;
  }
  error = ELOOP;
  return std::nullopt;
}

// A file of a folder that is not there reads as a missing directory (3), as Windows has it.
ErrorCode MissingFolderOr(int error) noexcept {
  return error == ENOENT ? 3 : ErrorCodeFromErrno(error);
}

bool SameFile(const struct stat& a, const struct stat& b) noexcept {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A device, pipe, socket or terminal, opened for writing as it is.
FileHandle OpenStream(const Resolved& stream) {
  // The program's own standard output or error, whatever it is (/dev/stdout
  // of a socket cannot be opened again).
  for (const int descriptor : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat info {};
    if (::fstat(descriptor, &info) == 0 && SameFile(info, stream.info))
      return FileHandle(::fcntl(descriptor, F_DUPFD_CLOEXEC, 0));
  }
  if (!S_ISSOCK(stream.info.st_mode)) return FileHandle(::open(stream.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (stream.path.size() >= sizeof(address.sun_path)) {
    errno = ENAMETOOLONG;
    return FileHandle(NoHandle());
  }
  stream.path.copy(address.sun_path, stream.path.size());
  FileHandle socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.IsOpen() && ::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    return FileHandle(NoHandle());
  return socket;
}

std::uint64_t RandomBits() noexcept {
  std::uint64_t bits = 0;
  // getentropy: glibc's and emscripten's alike (the latter has no getrandom).
  while (::getentropy(&bits, sizeof(bits)) != 0) {
  }
  return bits;
}

struct Created {
  FileHandle file;
  NativeString path;
  std::size_t slot;
};

// A new file beside `target`, of a name no one could have made ready: no
// link followed, nothing opened that was there before. Its entry among the
// pending files exists before the file does.
std::optional<Created> CreateBeside(const NativeString& target, mode_t mode, int& error) {
  const NativeString folder = Folder(target);
  const NativeString stem = FileName(target);
  const CleanupSignalsHeld held;
  for (int attempt = 0; attempt < 100; ++attempt) {
    NativeString path = folder + "/" + TemporaryName<char>(stem, RandomBits());
    const auto slot = PendingOutputFiles().Reserve(path);
    if (!slot) {
      error = path.size() >= PATH_MAX ? ENAMETOOLONG : EMFILE;
      return std::nullopt;
    }
    FileHandle file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (file.IsOpen()) {
      PendingOutputFiles().Arm(*slot);
      return Created{std::move(file), std::move(path), *slot};
    }
    error = errno;
    PendingOutputFiles().Release(*slot);
    if (error != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

// Whether the mode lets this user write the file; root is held to its bits too.
bool MayWrite(const Resolved& file) noexcept {
  return (file.info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
         ::faccessat(AT_FDCWD, file.path.c_str(), W_OK, AT_EACCESS) == 0;
}

}  // namespace

std::optional<OutputDestination> OutputDestination::Open(const NativeString& path, ErrorCode& error) {
  int failure = 0;
  const auto resolved = Resolve(path, failure);
  if (!resolved) {
    error = MissingFolderOr(failure);
    return std::nullopt;
  }
  switch (resolved->kind) {
    case Resolved::Kind::Folder:
      error = kAccessDenied;
      return std::nullopt;
    case Resolved::Kind::Stream: {
      FileHandle stream = OpenStream(*resolved);
      if (!stream.IsOpen()) {
        error = ErrorCodeFromErrno(errno);
        return std::nullopt;
      }
      return OutputDestination(std::move(stream), std::nullopt);
    }
    case Resolved::Kind::Regular:
      if (!MayWrite(*resolved)) {
        error = kAccessDenied;
        return std::nullopt;
      }
      break;
    case Resolved::Kind::Missing:
      break;
  }
  const bool existing = resolved->kind == Resolved::Kind::Regular;
  auto created = CreateBeside(resolved->path, existing ? 0600 : 0666, failure);
  if (!created) {
    error = MissingFolderOr(failure);
    return std::nullopt;
  }
  OutputDestination destination(std::move(created->file),
                                Replacement{std::move(created->path), resolved->path, created->slot});
  if (existing) {
    // The owner first: a change of owner clears the set-id bits. Only root
    // may give the file away; anyone may keep it their own.
    const int descriptor = destination.file_.handle_.Get();
    (void)::fchown(descriptor, resolved->info.st_uid, resolved->info.st_gid);
    if (::fchmod(descriptor, resolved->info.st_mode & 07777) != 0) {
      error = ErrorCodeFromErrno(errno);
      return std::nullopt;
    }
  }
  return destination;
}

ErrorCode OutputDestination::TakePlace(const Replacement& replacement) noexcept {
  if (std::rename(replacement.temporary.c_str(), replacement.target.c_str()) == 0) return 0;
  return ErrorCodeFromErrno(errno);
}

void RemoveFile(const NativeString& path) noexcept {
  (void)::unlink(path.c_str());
}

NativeString OutputIdentity(const NativeString& path) {
  int error = 0;
  const auto resolved = Resolve(path, error);
  return resolved ? resolved->path : AbsolutePath(path);
}

}  // namespace platform
