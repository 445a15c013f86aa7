/*
 * Feeds single ReadFile and WriteFile calls to the loops of transfer.h, which call again with the
 * rest after a partial transfer.
 */
#include "platform/win32/handle_io.h"

#include <windows.h>

#include <algorithm>

#include "platform/transfer.h"

namespace platform {
namespace {

// ReadFile and WriteFile take a DWORD count; a larger span goes in pieces.
DWORD Piece(std::size_t remaining) noexcept {
  // At most 1 GiB a call, so the cast loses nothing: 2.5 GiB takes at least three calls.
  return static_cast<DWORD>(std::min<std::size_t>(remaining, std::size_t{1} << 30));
}

Moved Result(BOOL succeeded, DWORD bytes) noexcept {
  return {bytes, succeeded ? 0 : static_cast<ErrorCode>(::GetLastError())};
}

}  // namespace

std::size_t ReadFromHandle(NativeHandle handle, std::span<std::uint8_t> buffer) noexcept {
  // A pipe whose writer has gone fails with ERROR_BROKEN_PIPE, which ReadFully takes as the end.
  return ReadFully(buffer, [handle](std::span<std::uint8_t> rest) {
    DWORD got = 0;
    const BOOL succeeded = ::ReadFile(handle, rest.data(), Piece(rest.size()), &got, nullptr);
    return Result(succeeded, got);
  });
}

WriteResult WriteToHandle(NativeHandle handle, std::string_view bytes) noexcept {
  return WriteFully(bytes, [handle](std::string_view rest) {
    DWORD put = 0;
    const BOOL succeeded = ::WriteFile(handle, rest.data(), Piece(rest.size()), &put, nullptr);
    return Result(succeeded, put);
  });
}

}  // namespace platform
