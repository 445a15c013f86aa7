// GIF files through giflib: the first frame, placed on the file's logical
// screen as viewers show it, the rest of the screen transparent, the frame's
// transparent colour as alpha 0. A frame's rows stream through one row
// buffer; an interlaced frame, whose rows come in four passes, is held whole.
#pragma once

#include <memory>

#include "formats/decoded_picture.h"
#include "formats/gif_file.h"

namespace formats {

class GifPicture final : public DecodedPicture {
public:
  // Reads up to the first frame's descriptor; raises PictureFailure.
  GifPicture(std::unique_ptr<ByteSource> source, MemoryCheck canObtain);

  [[nodiscard]] std::uint32_t Width() const noexcept override { return file_.ScreenWidth(); }
  [[nodiscard]] std::uint32_t Height() const noexcept override { return file_.ScreenHeight(); }
  void SendRgba(dotpack::RgbaRowSink& sink) override;

private:
  GifFile file_;
};

}  // namespace formats
