// Every frame of a GIF file as viewers show it: each frame painted onto the
// logical screen over what the frames before it left there (transparent at
// first), then disposed of as its graphic control block says before the
// next is painted: left in place, its area cleared to transparent (the
// "background" as browsers show it), or its area put back as it was before
// it. Each frame is the whole screen. Memory: the screen (4 bytes a pixel),
// what a frame disposed of as "previous" covers of it, and an interlaced
// frame's indices.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "formats/decoded_picture.h"
#include "formats/gif_file.h"
#include "picture/frames.h"

namespace formats {

class GifAnimation final : public dotpack::FrameSequence {
public:
  // Reads the screen descriptor; raises PictureFailure.
  GifAnimation(std::unique_ptr<ByteSource> source, MemoryCheck canObtain);

  dotpack::PictureSource* Next() override;
  [[nodiscard]] std::optional<std::uint32_t> DelayMs() const override { return file_.FrameControl().delayMs; }

private:
  // The screen as it stands, handed over as a picture.
  class Screen final : public DecodedPicture {
  public:
    explicit Screen(const GifAnimation& owner) : owner_(owner) {}
    [[nodiscard]] std::uint32_t Width() const noexcept override { return owner_.file_.ScreenWidth(); }
    [[nodiscard]] std::uint32_t Height() const noexcept override { return owner_.file_.ScreenHeight(); }
    void SendRgba(dotpack::RgbaRowSink& sink) override;

  private:
    const GifAnimation& owner_;
  };

  // The part of the frame's area inside the screen.
  [[nodiscard]] GifFile::Area Visible() const noexcept;
  void Dispose();
  void Paint();
  [[nodiscard]] std::span<std::uint8_t> ScreenRow(std::uint32_t y) noexcept;

  GifFile file_;
  Screen picture_;
  std::vector<std::uint8_t> screen_;
  std::vector<std::uint8_t> saved_;  // under a frame to be disposed of as "previous"
  bool painted_ = false;
};

}  // namespace formats
