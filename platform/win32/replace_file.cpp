// Output files as trusted tools write them: see OutputDestination in platform.h.
#include <windows.h>
#include <ntsecapi.h>

#include "platform/pending_output_files.h"
#include "platform/platform.h"
#include "platform/temporary_name.h"

namespace platform {
namespace {

ErrorCode LastError() noexcept {
  return static_cast<ErrorCode>(::GetLastError());
}

std::uint64_t RandomBits() noexcept {
  std::uint64_t bits = 0;
  (void)::RtlGenRandom(&bits, sizeof(bits));
  return bits;
}

struct Created {
  FileHandle file;
  NativeString path;
  std::size_t slot;
};

// A new file beside `target`, of a name no one could have made ready:
// CREATE_NEW opens nothing that was there before, a link included. Shared
// for deletion, so that the console's handler can remove it while it is open.
std::optional<Created> CreateBeside(const NativeString& target, ErrorCode& error) {
  const auto delimiter = target.find_last_of(PathDelimiters());
  const NativeString folder = delimiter == NativeString::npos ? NativeString() : target.substr(0, delimiter + 1);
  const NativeString stem = delimiter == NativeString::npos ? target : target.substr(delimiter + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    NativeString path = folder + TemporaryName<wchar_t>(stem, RandomBits());
    const auto slot = PendingOutputFiles().Reserve(path);
    if (!slot) {
      error = ERROR_TOO_MANY_OPEN_FILES;
      return std::nullopt;
    }
    FileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.IsOpen()) {
      PendingOutputFiles().Arm(*slot);
      return Created{std::move(file), std::move(path), *slot};
    }
    error = LastError();
    PendingOutputFiles().Release(*slot);
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<OutputDestination> OutputDestination::Open(const NativeString& path, ErrorCode& error) {
  // Opening for writing changes nothing yet; it tells a device or pipe (NUL,
  // CON, \\.\pipe\...) from a file, and refuses a read-only file and a folder
  // as the system does.
  FileHandle existing(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!existing.IsOpen()) {
    error = LastError();
    if (error != ERROR_FILE_NOT_FOUND) return std::nullopt;
  } else if (::GetFileType(existing.Get()) != FILE_TYPE_DISK) {
    return OutputDestination(std::move(existing), std::nullopt);
  }
  existing = FileHandle(NoHandle());
  // The old file's attributes (hidden, system, ...) go over to the new one.
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  // Refused by the system already; said here too for wine run by root, which may open any file.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    error = ERROR_ACCESS_DENIED;
    return std::nullopt;
  }
  auto created = CreateBeside(path, error);
  if (!created) return std::nullopt;
  OutputDestination destination(std::move(created->file), Replacement{std::move(created->path), path, created->slot});
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      !::SetFileAttributesW(destination.replacement_->temporary.c_str(), attributes)) {
    error = LastError();
    return std::nullopt;
  }
  return destination;
}

ErrorCode OutputDestination::TakePlace(const Replacement& replacement) noexcept {
  const BOOL moved =
      ::MoveFileExW(replacement.temporary.c_str(), replacement.target.c_str(), MOVEFILE_REPLACE_EXISTING);
  return moved ? 0 : LastError();
}

void RemoveFile(const NativeString& path) noexcept {
  (void)::DeleteFileW(path.c_str());
}

NativeString OutputIdentity(const NativeString& path) {
  // Names differ in case only are one file on Windows.
  NativeString identity = AbsolutePath(path);
  if (identity.empty()) identity = path;
  (void)::CharUpperBuffW(identity.data(), static_cast<DWORD>(identity.size()));
  return identity;
}

}  // namespace platform
