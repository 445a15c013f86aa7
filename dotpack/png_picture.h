// A PNG file as dotpack's picture source, read in one pass by Dotsmith's
// reader (same failures): opened up to its image data, then decoded either
// into Dotsmith's bits or straight into RGBA rows.
#pragma once

#include "core/file_byte_source.h"
#include "dotpack/rows.h"
#include "platform/platform.h"
#include "png/png_reader.h"

namespace dotpack {

class PngPicture final : public PictureSource {
public:
  // Raises the reader's failures up to the image data, as Dotsmith reports them.
  explicit PngPicture(const platform::NativeString& path);

  [[nodiscard]] std::uint32_t Width() const noexcept override { return reader_.Header().width; }
  [[nodiscard]] std::uint32_t Height() const noexcept override { return reader_.Header().height; }
  // Each raises the failures of the rest of the file, before any row.
  void SendBits(BitRowSink& sink) override;
  // Raises the failures of the rest of the file after the rows it met them in.
  void SendRgba(RgbaRowSink& sink) override;

private:
  platform::InputFile file_;  // open until the picture is done
  dotsmith::FileByteSource source_;
  dotsmith::png::PngReader reader_;
};

}  // namespace dotpack
