// Input and output files through CreateFileW: UTF-16 paths, the system's share modes and error codes.
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/handle_io.h"

namespace platform {
namespace {

ErrorCode LastError() noexcept {
  return static_cast<ErrorCode>(::GetLastError());
}

// Others may read the file meanwhile, never write it. Without
// FILE_FLAG_BACKUP_SEMANTICS a directory is refused with the system's own code.
std::optional<FileHandle> OpenHandle(const NativeString& path, DWORD access, DWORD disposition, ErrorCode& error) {
  FileHandle file(
      ::CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.IsOpen()) return file;
  error = LastError();
  return std::nullopt;
}

}  // namespace

std::optional<InputFile> InputFile::Open(const NativeString& path, ErrorCode& error) {
  std::optional<FileHandle> file = OpenHandle(path, GENERIC_READ, OPEN_EXISTING, error);
  if (!file) return std::nullopt;
  return InputFile(std::move(*file));
}

std::optional<InputFile> InputFile::StandardInput(ErrorCode& error) {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  HANDLE copy = nullptr;
  if (input == nullptr || input == INVALID_HANDLE_VALUE ||
      !::DuplicateHandle(::GetCurrentProcess(), input, ::GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    error = input == nullptr || input == INVALID_HANDLE_VALUE ? ERROR_INVALID_HANDLE : LastError();
    return std::nullopt;
  }
  return InputFile(FileHandle(copy));
}

std::size_t InputFile::Read(std::span<std::uint8_t> buffer) noexcept {
  return ReadFromHandle(handle_.Get(), buffer);
}

bool InputFile::Seek(std::uint64_t offset) noexcept {
  // Only a disk file reads the same bytes again; a pipe's file pointer means nothing.
  if (::GetFileType(handle_.Get()) != FILE_TYPE_DISK || offset > static_cast<std::uint64_t>(MAXLONGLONG)) return false;
  LARGE_INTEGER distance{};
  distance.QuadPart = static_cast<LONGLONG>(offset);
  return ::SetFilePointerEx(handle_.Get(), distance, nullptr, FILE_BEGIN) != 0;
}

std::optional<OutputFile> OutputFile::Create(const NativeString& path, ErrorCode& error) {
  std::optional<FileHandle> file = OpenHandle(path, GENERIC_WRITE, CREATE_ALWAYS, error);
  if (!file) return std::nullopt;
  return OutputFile(std::move(*file));
}

WriteResult OutputFile::Write(std::string_view bytes) noexcept {
  return WriteToHandle(handle_.Get(), bytes);
}

void OutputFile::Truncate(std::uint64_t size) noexcept {
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(size);
  // Best effort: a device that cannot be cut back needs not be.
  if (::SetFilePointerEx(handle_.Get(), position, nullptr, FILE_BEGIN)) (void)::SetEndOfFile(handle_.Get());
}

ErrorCode OutputFile::Close() noexcept {
  if (!::CloseHandle(handle_.Release())) return LastError();
  return 0;
}

}  // namespace platform
