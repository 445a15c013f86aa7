// Pictures the browser decoded (JPEG, GIF, WebP and whatever else it reads),
// handed over as RGBA and opened by the name the page gave them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "picture/rows.h"

namespace web {

struct DecodedRgba {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, top row first
};

// The browser's pictures of the conversion under way, by input name.
class DecodedPictures {
public:
  // Raises PictureFailure for a size of no picture or bytes that do not fill it.
  void Add(const std::string& name, DecodedRgba picture);
  void Clear() noexcept { pictures_.clear(); }
  // The picture named `name`, or none.
  [[nodiscard]] std::unique_ptr<dotpack::PictureSource> Open(const std::string& name) const;

private:
  std::map<std::string, DecodedRgba> pictures_;
};

// The one set the page's conversions use.
DecodedPictures& BrowserPictures();

}  // namespace web
