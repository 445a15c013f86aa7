/*
 * Sets the visible picture's rows into whole output rows, with background around them, and passes
 * these on. Rows that keep their order go out at once from Row; otherwise Row stores them and
 * Finish reads them back in output order. Both paths count output rows in sent_, which tells how
 * many background rows are still due. Finish must follow the last Row, or a held picture and the
 * rows below any picture stay unsent.
 */
#include "dotpack/canvas_stage.h"

#include <algorithm>
#include <limits>
#include <new>

namespace dotpack {
namespace {

// Bytes of `width` x `height` RGBA pixels, checked against what can be had.
std::size_t RgbaBytes(std::uint64_t width, std::uint64_t height) {
  const std::uint64_t bytes = 4 * width * height;  // below 2^34: both are at most 65535
  if (bytes > std::numeric_limits<std::size_t>::max()) throw std::bad_alloc();
  return static_cast<std::size_t>(bytes);
}

void CopyPixel(const std::uint8_t* from, std::uint8_t* to) noexcept {
  std::copy(from, from + 4, to);
}

}  // namespace

CanvasStage::CanvasStage(const Placement& placement, std::array<std::uint8_t, 4> background, RgbaRowSink& next)
    : placement_(placement),
      next_(next),
      holds_(placement.orientation.transpose || placement.orientation.mirrorY),
      background_(RgbaBytes(placement.x.canvas, 1)),
      picture_(RgbaBytes(placement.x.visible.count, 1)) {
  for (std::size_t i = 0; i < background_.size(); i += 4) CopyPixel(background.data(), &background_[i]);
  row_ = background_;
  if (holds_) held_.resize(RgbaBytes(placement.x.visible.count, placement.y.visible.count));
}

void CanvasStage::Row(std::span<const std::uint8_t> rgba) {
  const std::uint32_t visibleRows =
      placement_.orientation.transpose ? placement_.x.visible.count : placement_.y.visible.count;
  // Further rows are dropped; when holding, they would be written past the end of held_.
  if (received_ == visibleRows) return;
  const std::size_t bytes = rgba.size();
  if (holds_) {
    std::copy(rgba.begin(), rgba.end(), held_.begin() + static_cast<std::ptrdiff_t>(received_ * bytes));
    ++received_;
    return;
  }
  ++received_;
  SendBackgroundRows(placement_.y.before);
  if (!placement_.orientation.mirrorX) {
    SendRow(rgba);
    return;
  }
  // Reverses whole pixels, so each keeps its channel order: in a row of 12 bytes, offsets 8, 4, 0
  // go to 0, 4, 8.
  for (std::size_t x = 0; x < bytes; x += 4) CopyPixel(&rgba[bytes - 4 - x], &picture_[x]);
  SendRow(picture_);
}

void CanvasStage::Finish() {
  if (holds_) {
    SendBackgroundRows(placement_.y.before);
    const Orientation o = placement_.orientation;
    // The held part: `width` pixels a row in the source's orientation, `height` rows.
    const std::uint32_t width = o.transpose ? placement_.y.visible.count : placement_.x.visible.count;
    const std::uint32_t height = o.transpose ? placement_.x.visible.count : placement_.y.visible.count;
    // If rows are missing, the held part is left out and the whole output is background.
    for (std::uint32_t y = 0; y < placement_.y.visible.count && received_ == height; ++y) {
      for (std::uint32_t x = 0; x < placement_.x.visible.count; ++x) {
        std::uint32_t u = o.transpose ? y : x;
        std::uint32_t v = o.transpose ? x : y;
        // Mirrors act on the source's axes, after the swap. For a visible part 2 wide and 3 high
        // on the output, transposed with mirrorY, width is 3 and height 2: output pixel (0, 0)
        // gives u = 0 and v = 1, so it is read from byte 12 of held_.
        if (o.mirrorX) u = width - 1 - u;
        if (o.mirrorY) v = height - 1 - v;
        CopyPixel(&held_[4 * (std::size_t{v} * width + u)], &picture_[4 * std::size_t{x}]);
      }
      SendRow(picture_);
    }
  }
  SendBackgroundRows(placement_.y.canvas);
}

void CanvasStage::SendBackgroundRows(std::uint32_t upTo) {
  for (; sent_ < upTo; ++sent_) next_.Row(background_);
}

void CanvasStage::SendRow(std::span<const std::uint8_t> picture) {
  // The picture takes the same columns of every row: the rest stays background.
  std::copy(picture.begin(), picture.end(),
            row_.begin() + static_cast<std::ptrdiff_t>(4 * std::size_t{placement_.x.before}));
  next_.Row(row_);
  ++sent_;
}

}  // namespace dotpack
