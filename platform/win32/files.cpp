// Input and output files through CreateFileW: UTF-16 paths, the system's share modes and error codes.
#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform.h"

namespace platform {
namespace {

const std::intptr_t kClosed = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);

HANDLE Handle(std::intptr_t handle) noexcept { return reinterpret_cast<HANDLE>(handle); }

std::intptr_t TakeHandle(std::intptr_t& handle) noexcept { return std::exchange(handle, kClosed); }

void CloseIfOpen(std::intptr_t handle) noexcept {
  if (handle != kClosed) ::CloseHandle(Handle(handle));
}

ErrorCode LastError() noexcept { return static_cast<ErrorCode>(::GetLastError()); }

// ReadFile and WriteFile take a DWORD count; larger spans go in pieces.
DWORD Piece(std::size_t remaining) noexcept {
  return static_cast<DWORD>(std::min<std::size_t>(remaining, 1U << 30));
}

}  // namespace

std::optional<InputFile> InputFile::Open(const NativeString& path, ErrorCode& error) {
  // Without FILE_FLAG_BACKUP_SEMANTICS a directory is refused with the system's own code.
  const HANDLE handle =
      ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = LastError();
    return std::nullopt;
  }
  return InputFile(reinterpret_cast<std::intptr_t>(handle));
}

InputFile::InputFile(InputFile&& other) noexcept : handle_(TakeHandle(other.handle_)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    CloseIfOpen(handle_);
    handle_ = TakeHandle(other.handle_);
  }
  return *this;
}

InputFile::~InputFile() { CloseIfOpen(handle_); }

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

std::optional<OutputFile> OutputFile::Create(const NativeString& path, ErrorCode& error) {
  const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = LastError();
    return std::nullopt;
  }
  return OutputFile(reinterpret_cast<std::intptr_t>(handle));
}

OutputFile::OutputFile(OutputFile&& other) noexcept : handle_(TakeHandle(other.handle_)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    CloseIfOpen(handle_);
    handle_ = TakeHandle(other.handle_);
  }
  return *this;
}

OutputFile::~OutputFile() { CloseIfOpen(handle_); }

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
  if (!::CloseHandle(Handle(TakeHandle(handle_)))) return LastError();
  return 0;
}

}  // namespace platform
