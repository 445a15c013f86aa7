/*
 * Keeps decoded RGBA pictures by name and serves them through the row interfaces that conversions
 * read. Add checks a picture before storing it, so the readers can slice rows without checks of
 * their own. Open and OpenFrames return views that refer to the stored pixels: they must be
 * finished with before Clear, or before Add replaces the same name.
 */
#include "web/decoded_pictures.h"

#include <span>

#include "formats/decoded_picture.h"
#include "picture/picture_failure.h"

namespace web {
namespace {

// Rows of a frame held whole in memory; the bits are Dotsmith's rule over them.
class RgbaPicture final : public formats::DecodedPicture {
public:
  RgbaPicture(const DecodedRgba& picture, const DecodedFrame& frame) : picture_(picture), frame_(frame) {}

  [[nodiscard]] std::uint32_t Width() const noexcept override { return picture_.width; }
  [[nodiscard]] std::uint32_t Height() const noexcept override { return picture_.height; }
  void SendRgba(dotpack::RgbaRowSink& sink) override {
    // For a picture 2 wide and 3 high the stride is 8, and the last row is bytes 16 to 23 of 24.
    const std::size_t stride = std::size_t{picture_.width} * 4;
    const std::span<const std::uint8_t> all(frame_.rgba);
    for (std::uint32_t y = 0; y < picture_.height; ++y) sink.Row(all.subspan(y * stride, stride));
  }

private:
  const DecodedRgba& picture_;
  const DecodedFrame& frame_;
};

class RgbaFrames final : public dotpack::FrameSequence {
public:
  explicit RgbaFrames(const DecodedRgba& picture) : picture_(picture) {}

  dotpack::PictureSource* Next() override {
    if (next_ == picture_.frames.size()) return nullptr;
    // Replaces the picture of the previous call, so a pointer from Next holds only until the next
    // call.
    current_ = std::make_unique<RgbaPicture>(picture_, picture_.frames[next_++]);
    return current_.get();
  }
  [[nodiscard]] std::optional<std::uint32_t> DelayMs() const override {
    // Next has already moved on, so the frame being shown is next_ - 1; before the first call
    // there is none.
    return next_ == 0 ? std::nullopt : picture_.frames[next_ - 1].delayMs;
  }

private:
  const DecodedRgba& picture_;
  std::size_t next_ = 0;
  std::unique_ptr<RgbaPicture> current_;
};

}  // namespace

void DecodedPictures::Add(const std::string& name, DecodedRgba picture) {
  formats::CheckSize("decoded", picture.width, picture.height);
  if (picture.frames.empty()) throw dotpack::PictureFailure("the browser gave no frame of it; open the picture again");
  for (const DecodedFrame& frame : picture.frames) {
    // CheckSize bounds each side by 65535, so the product fits.
    if (frame.rgba.size() != std::uint64_t{picture.width} * picture.height * 4) {
      throw dotpack::PictureFailure("the browser's pixels do not fill a " + std::to_string(picture.width) + " x " +
                                    std::to_string(picture.height) + " picture; open the picture again");
    }
  }
  // Reached only when every frame passed, so a refused picture leaves the stored one of that name
  // as it was.
  pictures_.insert_or_assign(name, std::move(picture));
}

std::unique_ptr<dotpack::PictureSource> DecodedPictures::Open(const std::string& name) const {
  const auto found = pictures_.find(name);
  if (found == pictures_.end()) return nullptr;
  // Add refuses a picture without frames, so front() has one to return.
  return std::make_unique<RgbaPicture>(found->second, found->second.frames.front());
}

std::unique_ptr<dotpack::FrameSequence> DecodedPictures::OpenFrames(const std::string& name) const {
  const auto found = pictures_.find(name);
  if (found == pictures_.end()) return nullptr;
  return std::make_unique<RgbaFrames>(found->second);
}

DecodedPictures& BrowserPictures() {
  static DecodedPictures pictures;
  return pictures;
}

}  // namespace web
