// Pictures the browser decoded (JPEG, GIF, WebP and whatever else it reads),
// handed over as RGBA, every frame of an animation, and opened by the name
// the page gave them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "picture/frames.h"
#include "picture/rows.h"

namespace web {

struct DecodedFrame {
  std::vector<std::uint8_t> rgba;        // width * height * 4 bytes, top row first
  std::optional<std::uint32_t> delayMs;  // how long it shows, where the file says
};

struct DecodedRgba {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<DecodedFrame> frames;  // the first is the still picture
};

// The browser's pictures of the page, by input name.
class DecodedPictures {
public:
  // Raises PictureFailure for a size of no picture, no frame, or bytes that do not fill it.
  void Add(const std::string& name, DecodedRgba picture);
  void Clear() noexcept { pictures_.clear(); }
  // The first frame of the picture named `name`, or none.
  [[nodiscard]] std::unique_ptr<dotpack::PictureSource> Open(const std::string& name) const;
  // Every frame of the picture named `name`, or none.
  [[nodiscard]] std::unique_ptr<dotpack::FrameSequence> OpenFrames(const std::string& name) const;

private:
  std::map<std::string, DecodedRgba> pictures_;
};

// The one set the page's conversions use.
DecodedPictures& BrowserPictures();

}  // namespace web
