// A PNG file as dotpack's picture source: read whole by Dotsmith's reader
// (same faults and bits, the faults worded for people), then read once more
// for RGBA rows if asked.
#pragma once

#include <optional>

#include "core/file_byte_source.h"
#include "dotpack/rows.h"
#include "platform/platform.h"
#include "png/png_reader.h"

namespace dotpack {

class PngPicture final : public PictureSource {
public:
  // Raises the reader's failures, worded for people.
  explicit PngPicture(const platform::NativeString& path);

  [[nodiscard]] std::uint32_t Width() const noexcept override { return decoded_.bits.Width(); }
  [[nodiscard]] std::uint32_t Height() const noexcept override { return decoded_.bits.Height(); }
  void SendBits(BitRowSink& sink) override;
  void SendRgba(RgbaRowSink& sink) override;

private:
  platform::InputFile file_;  // open until the picture is done: RGBA rows read it again
  dotsmith::FileByteSource source_;
  dotsmith::png::DecodedPng decoded_;
};

}  // namespace dotpack
