#include "handle_io.h"

#include <windows.h>

#include <algorithm>

namespace platform {
namespace {

DWORD Piece(std::size_t remaining) noexcept {
  return static_cast<DWORD>(std::min<std::size_t>(remaining, std::size_t{1} << 30));
}

}  // namespace

std::size_t ReadFully(NativeHandle handle, std::span<std::uint8_t> buffer) noexcept {
  std::size_t total = 0;
  while (total < buffer.size()) {
    DWORD got = 0;
    if (!::ReadFile(handle, buffer.data() + total, Piece(buffer.size() - total), &got, nullptr) || got == 0) break;
    total += got;
  }
  return total;
}

WriteResult WriteFully(NativeHandle handle, std::string_view bytes) noexcept {
  std::size_t total = 0;
  while (total < bytes.size()) {
    DWORD put = 0;
    if (!::WriteFile(handle, bytes.data() + total, Piece(bytes.size() - total), &put, nullptr))
      return {total + put, static_cast<ErrorCode>(::GetLastError())};
    if (put == 0) return {total, ERROR_DISK_FULL};
    total += put;
  }
  return {total, 0};
}

}  // namespace platform
