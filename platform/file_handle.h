// An open file of the system, closed with the object: a descriptor on POSIX,
// a HANDLE on Windows, both of which use -1 for "none".
#pragma once

#include <cstdint>
#include <utility>

namespace platform {

// Closes an open handle; each platform's implementation defines it.
void CloseFileHandle(std::intptr_t handle) noexcept;

class FileHandle {
public:
  static constexpr std::intptr_t kNone = -1;

  explicit FileHandle(std::intptr_t handle) noexcept : handle_(handle) {}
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

  [[nodiscard]] std::intptr_t Get() const noexcept { return handle_; }
  // Gives the handle up without closing it.
  std::intptr_t Release() noexcept { return std::exchange(handle_, kNone); }

private:
  void Reset() noexcept {
    if (handle_ != kNone) CloseFileHandle(Release());
  }

  std::intptr_t handle_;
};

}  // namespace platform
