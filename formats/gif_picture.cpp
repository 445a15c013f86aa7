/*
 * Sends one GIF frame as a full screen of rows: the constructor stops at its descriptor, and
 * SendRgba reads the pixels, adding transparent rows above and below.
 */
#include "formats/gif_picture.h"

#include <algorithm>
#include <vector>

namespace formats {

GifPicture::GifPicture(std::unique_ptr<ByteSource> source, MemoryCheck canObtain)
    : file_(std::move(source), canObtain) {
  (void)file_.NextFrame();
}

void GifPicture::SendRgba(dotpack::RgbaRowSink& sink) {
  const std::uint32_t height = Height();
  const std::uint32_t top = file_.FrameArea().top;
  std::vector<std::uint8_t> rgba(std::size_t{4} * Width());
  std::uint32_t sent = 0;
  const auto sendUpTo = [&](std::uint32_t end) {
    std::fill(rgba.begin(), rgba.end(), std::uint8_t{0});
    for (; sent < end; ++sent) sink.Row(rgba);
  };
  file_.ReadRows([&](std::uint32_t row, std::span<const std::uint8_t> indices) {
    const std::uint64_t y = std::uint64_t{top} + row;
    if (y >= height) return;
    // Also clears rgba when no row is missing, so the previous row cannot show through transparent
    // pixels. With top 5, row 0 first sends five empty rows.
    sendUpTo(static_cast<std::uint32_t>(y));
    file_.Paint(indices, rgba);
    sink.Row(rgba);
    ++sent;
  });
  sendUpTo(height);
}

}  // namespace formats
