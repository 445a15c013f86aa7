// Input and output files through CreateFileW: UTF-16 paths, the system's share modes and error codes.
#include <windows.h>

#include <algorithm>

#include "platform.h"

namespace platform {
namespace {

HANDLE Handle(const FileHandle& handle) noexcept {
  return reinterpret_cast<HANDLE>(handle.Get());
}

ErrorCode LastError() noexcept {
  return static_cast<ErrorCode>(::GetLastError());
}

// ReadFile and WriteFile take a DWORD count; larger spans go in pieces.
DWORD Piece(std::size_t remaining) noexcept {
  return static_cast<DWORD>(std::min<std::size_t>(remaining, 1U << 30));
}

}  // namespace

void CloseFileHandle(std::intptr_t handle) noexcept {
  ::CloseHandle(reinterpret_cast<HANDLE>(handle));
}

std::optional<InputFile> InputFile::Open(const NativeString& path, ErrorCode& error) {
  // Without FILE_FLAG_BACKUP_SEMANTICS a directory is refused with the system's own code.
  const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = LastError();
    return std::nullopt;
  }
  return InputFile(reinterpret_cast<std::intptr_t>(handle));
}

std::size_t InputFile::Read(std::span<std::uint8_t> buffer) noexcept {
  std::size_t total = 0;
  while (total < buffer.size()) {
    DWORD got = 0;
    if (!::ReadFile(Handle(handle_), buffer.data() + total, Piece(buffer.size() - total), &got, nullptr) || got == 0)
      break;
    total += got;
  }
  return total;
}

bool InputFile::Seek(std::uint64_t offset) noexcept {
  // Only a disk file reads the same bytes again; a pipe's file pointer means nothing.
  if (::GetFileType(Handle(handle_)) != FILE_TYPE_DISK || offset > static_cast<std::uint64_t>(MAXLONGLONG))
    return false;
  LARGE_INTEGER distance{};
  distance.QuadPart = static_cast<LONGLONG>(offset);
  return ::SetFilePointerEx(Handle(handle_), distance, nullptr, FILE_BEGIN) != 0;
}

std::optional<OutputFile> OutputFile::Create(const NativeString& path, ErrorCode& error) {
  const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = LastError();
    return std::nullopt;
  }
  return OutputFile(reinterpret_cast<std::intptr_t>(handle));
}

OutputFile::WriteResult OutputFile::Write(std::span<const std::uint8_t> bytes) noexcept {
  std::size_t total = 0;
  while (total < bytes.size()) {
    DWORD put = 0;
    if (!::WriteFile(Handle(handle_), bytes.data() + total, Piece(bytes.size() - total), &put, nullptr))
      return {total + put, LastError()};
    if (put == 0) return {total, ERROR_DISK_FULL};
    total += put;
  }
  return {total, 0};
}

void OutputFile::Truncate(std::uint64_t size) noexcept {
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(size);
  // Best effort: a device that cannot be cut back needs not be.
  if (::SetFilePointerEx(Handle(handle_), position, nullptr, FILE_BEGIN)) (void)::SetEndOfFile(Handle(handle_));
}

ErrorCode OutputFile::Close() noexcept {
  if (!::CloseHandle(reinterpret_cast<HANDLE>(handle_.Release()))) return LastError();
  return 0;
}

}  // namespace platform
