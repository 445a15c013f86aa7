// An open file of the system, closed with the object: a descriptor on POSIX,
// a HANDLE on Windows.
#pragma once

#include <utility>

namespace platform {

#ifdef _WIN32
using NativeHandle = void*;  // HANDLE, without the weight of <windows.h>
#else
using NativeHandle = int;
#endif

// What the system's open calls return for "no file": -1, INVALID_HANDLE_VALUE.
NativeHandle NoHandle() noexcept;
// Closes an open handle; each platform's implementation defines both.
void CloseNativeHandle(NativeHandle handle) noexcept;

class FileHandle {
public:
  // Takes over what an open call returned, NoHandle() included.
  explicit FileHandle(NativeHandle handle) noexcept : handle_(handle) {}
  FileHandle(FileHandle&& other) noexcept : handle_(other.Release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = other.Release();
    }
    return *this;
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { Reset(); }

  [[nodiscard]] bool IsOpen() const noexcept { return handle_ != NoHandle(); }
  [[nodiscard]] NativeHandle Get() const noexcept { return handle_; }
  // Gives the handle up without closing it.
  NativeHandle Release() noexcept { return std::exchange(handle_, NoHandle()); }

private:
  void Reset() noexcept {
    if (IsOpen()) CloseNativeHandle(Release());
  }

  NativeHandle handle_;
};

}  // namespace platform
