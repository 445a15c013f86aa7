// Uncompressed BMP files, read by our own code: 1, 4 and 8 bits a pixel
// through the palette, 16, 24 and 32 bits directly or through colour masks,
// rows bottom-up or top-down. One file row is held at a time; bottom-up
// files are read from their last row back, going back in the source.
#pragma once

#include <array>
#include <memory>

#include "formats/decoded_picture.h"

namespace formats {

class BmpPicture final : public DecodedPicture {
public:
  // Reads the headers and the palette; raises PictureFailure.
  explicit BmpPicture(std::unique_ptr<ByteSource> source);

  [[nodiscard]] std::uint32_t Width() const noexcept override { return width_; }
  [[nodiscard]] std::uint32_t Height() const noexcept override { return height_; }
  void SendRgba(dotpack::RgbaRowSink& sink) override;

  // A colour mask: where its bits are and how many.
  struct Channel {
    std::uint32_t mask = 0;
    unsigned shift = 0;
    std::uint64_t maximum = 0;  // the mask's value shifted down; 0 for no mask
  };

private:
  void ReadHeaders();
  void ConvertRow(std::span<const std::uint8_t> stored, std::span<std::uint8_t> rgba) const;

  std::unique_ptr<ByteSource> source_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  bool topDown_ = false;
  unsigned bitsPerPixel_ = 0;
  bool masked_ = false;                                       // 16 and 32 bits through the channels below
  std::array<Channel, 4> channels_{};                         // red, green, blue, alpha
  std::array<std::uint8_t, std::size_t{4} * 256> palette_{};  // RGBA
  std::size_t paletteSize_ = 0;
  std::uint64_t pixelOffset_ = 0;
  std::size_t stride_ = 0;
};

}  // namespace formats
