// Standard output and standard error as the process's standard handles.
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/handle_io.h"

namespace platform {
namespace {

// Asked for at each call, so a handle replaced through SetStdHandle takes effect at once.
HANDLE StreamHandle(StandardStream::Which which) noexcept {
  return ::GetStdHandle(which == StandardStream::Which::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

}  // namespace

StandardStream::StandardStream(Which which) noexcept : which_(which) {}

bool StandardStream::IsOpen() const noexcept {
  const HANDLE handle = StreamHandle(which_);
  // GetStdHandle gives null where the process has no such stream and INVALID_HANDLE_VALUE where
  // the call fails.
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

bool StandardStream::IsInteractive() const noexcept {
  DWORD mode = 0;
  // Succeeds for console handles only, so output sent to a file or pipe gives false.
  return ::GetConsoleMode(StreamHandle(which_), &mode) != 0;
}

ErrorCode StandardStream::Write(std::string_view bytes) noexcept {
  return WriteToHandle(StreamHandle(which_), bytes).error;
}

}  // namespace platform
