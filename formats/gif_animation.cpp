/*
 * Plays a GIF by keeping one RGBA screen and painting frame after frame onto it. Next first undoes
 * the frame before as its disposal asks, then moves the file on and paints the new one. It returns
 * the same picture object each time, a view of the shared screen, so a caller must finish with a
 * frame before asking for the next.
 */
#include "formats/gif_animation.h"

#include <algorithm>
#include <cstring>

namespace formats {

GifAnimation::GifAnimation(std::unique_ptr<ByteSource> source, MemoryCheck canObtain)
    : file_(std::move(source), canObtain), picture_(*this) {
  const std::uint32_t width = file_.ScreenWidth();
  const std::uint32_t height = file_.ScreenHeight();
  // Both sides are at most kMaxSide: the product fits, and is asked for before it is allocated.
  CheckMemory(file_.CanObtain(), 4 * std::uint64_t{width} * height, "GIF", width, height);
  // The screen starts out as zeros, transparent black, the same value Background disposal writes.
  screen_.assign(std::size_t{4} * width * height, 0);
}

std::span<std::uint8_t> GifAnimation::ScreenRow(std::uint32_t y) noexcept {
  const std::size_t stride = std::size_t{4} * file_.ScreenWidth();
  return std::span(screen_).subspan(stride * y, stride);
}

GifFile::Area GifAnimation::Visible() const noexcept {
  const GifFile::Area area = file_.FrameArea();
  const std::uint32_t width = file_.ScreenWidth();
  const std::uint32_t height = file_.ScreenHeight();
  // The corner is clamped first, so the subtractions below cannot wrap. On a screen 100 wide, a
  // frame at 90 of width 50 keeps 10 columns, and one at 120 keeps none.
  GifFile::Area visible{std::min(area.left, width), std::min(area.top, height), 0, 0};
  visible.width = std::min(area.width, width - visible.left);
  visible.height = std::min(area.height, height - visible.top);
  return visible;
}

void GifAnimation::Dispose() {
  const GifFile::Area area = Visible();
  const std::size_t bytes = std::size_t{4} * area.width;
  switch (file_.FrameControl().disposal) {
    case GifFile::Disposal::Leave:
      return;
    case GifFile::Disposal::Background:
      for (std::uint32_t y = 0; y < area.height; ++y) {
        std::fill_n(ScreenRow(area.top + y).subspan(std::size_t{4} * area.left).begin(), bytes, std::uint8_t{0});
      }
      return;
    case GifFile::Disposal::Previous:
      for (std::uint32_t y = 0; y < area.height; ++y) {
        // Saved rows lie packed at the visible width, just as Paint stored them; both sides must
        // use the same area.
        std::memcpy(ScreenRow(area.top + y).data() + std::size_t{4} * area.left, saved_.data() + bytes * y, bytes);
      }
      return;
  }
}

void GifAnimation::Paint() {
  const GifFile::Area area = Visible();
  // The copy has to be taken before ReadRows paints over these pixels.
  if (file_.FrameControl().disposal == GifFile::Disposal::Previous) {
    const std::size_t bytes = std::size_t{4} * area.width;
    CheckMemory(file_.CanObtain(), std::uint64_t{bytes} * area.height, "GIF", file_.ScreenWidth(),
                file_.ScreenHeight());
    saved_.resize(bytes * area.height);
    for (std::uint32_t y = 0; y < area.height; ++y) {
      std::memcpy(saved_.data() + bytes * y, ScreenRow(area.top + y).data() + std::size_t{4} * area.left, bytes);
    }
  }
  const std::uint32_t top = file_.FrameArea().top;
  file_.ReadRows([&](std::uint32_t row, std::span<const std::uint8_t> indices) {
    // Uses the frame's own top, not the clamped one. The 64-bit sum cannot wrap, and rows below
    // the screen are dropped.
    const std::uint64_t y = std::uint64_t{top} + row;
    if (y < file_.ScreenHeight()) file_.Paint(indices, ScreenRow(static_cast<std::uint32_t>(y)));
  });
}

dotpack::PictureSource* GifAnimation::Next() {
  // Has to run before NextFrame, while file_ still describes the frame on the screen.
  if (painted_) Dispose();
  // By now the last frame may have been disposed of, so the screen need not show it any more.
  if (!file_.NextFrame()) return nullptr;
  Paint();
  painted_ = true;
  return &picture_;
}

void GifAnimation::Screen::SendRgba(dotpack::RgbaRowSink& sink) {
  const std::size_t stride = std::size_t{4} * Width();
  for (std::uint32_t y = 0; y < Height(); ++y) {
    sink.Row(std::span(owner_.screen_).subspan(stride * y, stride));
  }
}

}  // namespace formats
