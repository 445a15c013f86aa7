// GIF files through giflib: the first frame, placed on the file's logical
// screen as viewers show it, the rest of the screen transparent, the frame's
// transparent colour as alpha 0. A frame's rows stream through one row
// buffer; an interlaced frame, whose rows come in four passes, is held whole.
#pragma once

#include <memory>
#include <vector>

#include "formats/decoded_picture.h"

struct GifFileType;

namespace formats {

class GifPicture final : public DecodedPicture {
public:
  // Reads up to the first frame's descriptor; raises PictureFailure.
  GifPicture(std::unique_ptr<ByteSource> source, MemoryCheck canObtain);
  ~GifPicture() override;
  GifPicture(const GifPicture&) = delete;
  GifPicture& operator=(const GifPicture&) = delete;
  GifPicture(GifPicture&&) = delete;
  GifPicture& operator=(GifPicture&&) = delete;

  [[nodiscard]] std::uint32_t Width() const noexcept override { return width_; }
  [[nodiscard]] std::uint32_t Height() const noexcept override { return height_; }
  void SendRgba(dotpack::RgbaRowSink& sink) override;

  // What giflib reads through: the source, and whether it has come to its end.
  struct Input {
    ByteSource* source;
    bool endedEarly;
  };

private:
  struct Closer {
    void operator()(GifFileType* file) const noexcept;
  };

  void ReadUpToFrame();
  // The frame's rows as palette indices: all of them, in the order of the screen.
  std::vector<std::uint8_t> ReadInterlacedFrame();
  void PlaceRow(std::span<const std::uint8_t> indices, std::span<std::uint8_t> rgba) const;

  std::unique_ptr<ByteSource> source_;
  Input input_;
  MemoryCheck canObtain_;
  std::unique_ptr<GifFileType, Closer> file_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  int transparent_ = -1;  // the index of the transparent colour, or -1
};

}  // namespace formats
