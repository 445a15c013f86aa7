// What the fuzz targets of the formats share: a decoder of one format over
// the input in memory, its rows checked and dropped. Its PictureFailure and a
// refused allocation are the expected ways out; anything else is a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>

#include "formats/decoded_picture.h"
#include "picture/picture_failure.h"

namespace fuzz_formats {

// Pictures above this are refused as too large for memory: decoding them is
// legitimate and takes seconds per input.
inline bool CanObtain(std::uint64_t bytes) noexcept {
  return bytes <= (std::uint64_t{64} << 20);
}

inline constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 22;

// Traps unless every row has the picture's width and all its rows come.
class CheckedRows final : public dotpack::RgbaRowSink, public dotpack::BitRowSink {
public:
  explicit CheckedRows(std::size_t bytes) : bytes_(bytes) {}
  void Row(std::span<const std::uint8_t> row) override {
    if (row.size() != bytes_) __builtin_trap();
    ++rows_;
  }
  [[nodiscard]] std::uint32_t Rows() const noexcept { return rows_; }

private:
  std::size_t bytes_;
  std::uint32_t rows_ = 0;
};

template <class Picture>
void Decode(const std::uint8_t* data, std::size_t size, bool bits) {
  try {
    std::unique_ptr<Picture> picture;
    if constexpr (std::is_constructible_v<Picture, std::unique_ptr<formats::ByteSource>, formats::MemoryCheck>) {
      picture =
          std::make_unique<Picture>(std::make_unique<dotsmith::png::MemorySource>(std::span(data, size)), CanObtain);
    } else {
      picture = std::make_unique<Picture>(std::make_unique<dotsmith::png::MemorySource>(std::span(data, size)));
    }
    if (picture->Width() == 0 || picture->Height() == 0) __builtin_trap();
    // Rows of large pictures cost seconds an input and test nothing more.
    if (std::uint64_t{picture->Width()} * picture->Height() > kMaxPixels) return;
    // Half the inputs ask for a shrunk picture, which JPEG decodes smaller.
    if (size % 2 == 1) picture->ShrinkHint(picture->Width() / 3, picture->Height() / 5);
    if (bits) {
      CheckedRows rows(dotpack::BitStride(picture->Width()));
      picture->SendBits(rows);
      if (rows.Rows() != picture->Height()) __builtin_trap();
    } else {
      CheckedRows rows(std::size_t{4} * picture->Width());
      picture->SendRgba(rows);
      if (rows.Rows() != picture->Height()) __builtin_trap();
    }
  } catch (const dotpack::PictureFailure&) {
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace fuzz_formats
