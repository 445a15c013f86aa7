// Standard output and standard error as the process's standard handles.
#include <windows.h>

#include <algorithm>

#include "platform.h"

namespace platform {
namespace {

HANDLE StreamHandle(StandardStream::Which which) noexcept {
  return ::GetStdHandle(which == StandardStream::Which::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

}  // namespace

StandardStream::StandardStream(Which which) noexcept : which_(which) {}

bool StandardStream::IsOpen() const noexcept {
  const HANDLE handle = StreamHandle(which_);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

bool StandardStream::IsInteractive() const noexcept {
  DWORD mode = 0;
  return ::GetConsoleMode(StreamHandle(which_), &mode) != 0;
}

ErrorCode StandardStream::Write(std::string_view bytes) noexcept {
  const HANDLE handle = StreamHandle(which_);
  std::size_t total = 0;
  while (total < bytes.size()) {
    DWORD put = 0;
    const auto piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - total, 1U << 30));
    if (!::WriteFile(handle, bytes.data() + total, piece, &put, nullptr))
      return static_cast<ErrorCode>(::GetLastError());
    if (put == 0) return ERROR_WRITE_FAULT;
    total += put;
  }
  return 0;
}

}  // namespace platform
