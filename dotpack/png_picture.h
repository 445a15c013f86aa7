// A PNG file as dotpack's picture source, read in one pass by Dotsmith's
// reader (same faults, worded for people): opened up to its image data, then
// decoded either into Dotsmith's bits or straight into RGBA rows.
#pragma once

#include <memory>

#include "picture/rows.h"
#include "png/png_reader.h"
#include "png/stream/byte_source.h"

namespace dotpack {

class PngPicture final : public PictureSource {
public:
  // `source`: the file from its first byte. Raises the reader's failures up
  // to the image data, worded for people.
  explicit PngPicture(std::unique_ptr<dotsmith::png::ByteSource> source);

  [[nodiscard]] std::uint32_t Width() const noexcept override { return reader_.Header().width; }
  [[nodiscard]] std::uint32_t Height() const noexcept override { return reader_.Header().height; }
  // Each raises the failures of the rest of the file, before any row.
  void SendBits(BitRowSink& sink) override;
  // Raises the failures of the rest of the file after the rows it met them in.
  void SendRgba(RgbaRowSink& sink) override;

private:
  std::unique_ptr<dotsmith::png::ByteSource> source_;  // kept until the picture is done: the rows read it
  dotsmith::png::PngReader reader_;
};

}  // namespace dotpack
