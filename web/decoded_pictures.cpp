#include "web/decoded_pictures.h"

#include <span>

#include "formats/decoded_picture.h"
#include "picture/picture_failure.h"

namespace web {
namespace {

// Rows of a picture held whole in memory; the bits are Dotsmith's rule over them.
class RgbaPicture final : public formats::DecodedPicture {
public:
  explicit RgbaPicture(const DecodedRgba& picture) : picture_(picture) {}

  [[nodiscard]] std::uint32_t Width() const noexcept override { return picture_.width; }
  [[nodiscard]] std::uint32_t Height() const noexcept override { return picture_.height; }
  void SendRgba(dotpack::RgbaRowSink& sink) override {
    const std::size_t stride = std::size_t{picture_.width} * 4;
    const std::span<const std::uint8_t> all(picture_.rgba);
    for (std::uint32_t y = 0; y < picture_.height; ++y) sink.Row(all.subspan(y * stride, stride));
  }

private:
  const DecodedRgba& picture_;
};

}  // namespace

void DecodedPictures::Add(const std::string& name, DecodedRgba picture) {
  formats::CheckSize("decoded", picture.width, picture.height);
  // CheckSize bounds each side by 65535, so the product fits.
  if (picture.rgba.size() != std::uint64_t{picture.width} * picture.height * 4) {
    throw dotpack::PictureFailure("the browser's pixels do not fill a " + std::to_string(picture.width) + " x " +
                                  std::to_string(picture.height) + " picture; open the picture again");
  }
  pictures_.insert_or_assign(name, std::move(picture));
}

std::unique_ptr<dotpack::PictureSource> DecodedPictures::Open(const std::string& name) const {
  const auto found = pictures_.find(name);
  if (found == pictures_.end()) return nullptr;
  return std::make_unique<RgbaPicture>(found->second);
}

DecodedPictures& BrowserPictures() {
  static DecodedPictures pictures;
  return pictures;
}

}  // namespace web
