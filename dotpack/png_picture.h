// A PNG file as dotpack's picture source: read whole by Dotsmith's reader
// (same failures, same bits), then read once more for RGBA rows if asked.
#pragma once

#include <memory>

#include "picture/rows.h"
#include "png/png_reader.h"
#include "png/stream/byte_source.h"

namespace dotpack {

class PngPicture final : public PictureSource {
public:
  // `source`: the file from its first byte. Raises the reader's failures, as
  // Dotsmith reports them.
  explicit PngPicture(std::unique_ptr<dotsmith::png::ByteSource> source);

  [[nodiscard]] std::uint32_t Width() const noexcept override { return decoded_.bits.Width(); }
  [[nodiscard]] std::uint32_t Height() const noexcept override { return decoded_.bits.Height(); }
  void SendBits(BitRowSink& sink) override;
  void SendRgba(RgbaRowSink& sink) override;

private:
  std::unique_ptr<dotsmith::png::ByteSource> source_;  // kept until the picture is done: RGBA rows read it again
  dotsmith::png::DecodedPng decoded_;
};

}  // namespace dotpack
