// A fixed-size buffer whose bytes are left uninitialised: large buffers then
// cost memory only for the pages actually written, which keeps start-up
// cheap for small images.
#pragma once

#include <cstddef>
#include <memory>
#include <span>

namespace dotsmith {

template <class Byte>
class UninitialisedBuffer {
public:
  explicit UninitialisedBuffer(std::size_t size) : bytes_(Allocate(size)), size_(size) {}

  [[nodiscard]] Byte* data() noexcept { return bytes_.get(); }
  [[nodiscard]] const Byte* data() const noexcept { return bytes_.get(); }
  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] std::span<Byte> span() noexcept { return {bytes_.get(), size_}; }
  [[nodiscard]] std::span<const Byte> span() const noexcept { return {bytes_.get(), size_}; }

private:
  static std::unique_ptr<Byte[]> Allocate(std::size_t size) {
#if defined(__cpp_lib_smart_ptr_for_overwrite)
    return std::make_unique_for_overwrite<Byte[]>(size);
#else
    // emscripten's C++ library has no make_unique_for_overwrite; its memory
    // is committed as it grows anyway, so zeroing costs only the writes.
    return std::make_unique<Byte[]>(size);
#endif
  }

  std::unique_ptr<Byte[]> bytes_;
  std::size_t size_;
};

}  // namespace dotsmith
