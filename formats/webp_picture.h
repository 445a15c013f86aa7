// WebP files, lossy and lossless, through libwebp's incremental decoder: the
// file is handed over in pieces as it is read, and each row is sent as soon
// as libwebp has it. libwebp decodes into a whole RGBA picture of its own.
// Animations are not read (detection names them).
#pragma once

#include <memory>
#include <vector>

#include "formats/decoded_picture.h"

namespace formats {

class WebpPicture final : public DecodedPicture {
public:
  // Reads as far as the picture's size; raises PictureFailure.
  WebpPicture(std::unique_ptr<ByteSource> source, MemoryCheck canObtain);

  [[nodiscard]] std::uint32_t Width() const noexcept override { return width_; }
  [[nodiscard]] std::uint32_t Height() const noexcept override { return height_; }
  void SendRgba(dotpack::RgbaRowSink& sink) override;

private:
  std::unique_ptr<ByteSource> source_;
  std::vector<std::uint8_t> head_;  // what was read to learn the size, handed to the decoder first
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
};

}  // namespace formats
