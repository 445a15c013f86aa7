// JPEG files through libjpeg-turbo's libjpeg interface, a scanline at a
// time, at 1/8 to 8/8 of the size where the fit shrinks the picture that much
// anyway. Grey, YCbCr and RGB come out as RGBA; CMYK and YCCK are turned into
// RGB here.
#pragma once

#include <memory>

#include "formats/decoded_picture.h"

namespace formats {

class JpegPicture final : public DecodedPicture {
public:
  // Reads the headers; raises PictureFailure.
  JpegPicture(std::unique_ptr<ByteSource> source, MemoryCheck canObtain);
  ~JpegPicture() override;
  JpegPicture(const JpegPicture&) = delete;
  JpegPicture& operator=(const JpegPicture&) = delete;
  JpegPicture(JpegPicture&&) = delete;
  JpegPicture& operator=(JpegPicture&&) = delete;

  [[nodiscard]] std::uint32_t Width() const noexcept override;
  [[nodiscard]] std::uint32_t Height() const noexcept override;
  void ShrinkHint(std::uint32_t width, std::uint32_t height) override;
  void SendRgba(dotpack::RgbaRowSink& sink) override;

  struct State;  // libjpeg's structures, which point at one another

private:
  std::unique_ptr<ByteSource> source_;
  MemoryCheck canObtain_;
  std::unique_ptr<State> state_;
};

}  // namespace formats
