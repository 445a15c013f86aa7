#include "dotpack/placement.h"

#include <algorithm>
#include <utility>

#include "picture/picture_failure.h"

namespace dotpack {
namespace {

// The resampler maps a source pixel to units of 1 / scaled and an output
// pixel to units of 1 / source: their product must stay exact in a double.
constexpr std::uint64_t kLargestProduct = std::uint64_t{1} << 53;

// `numerator / denominator` rounded to the nearest whole number, halves up.
std::uint64_t RoundedQuotient(std::uint64_t numerator, std::uint64_t denominator) noexcept {
  return (2 * numerator + denominator) / (2 * denominator);
}

// The picture's scaled size, keeping its aspect where the fit says so.
std::pair<std::uint64_t, std::uint64_t> Scaled(Size picture, Size canvas, Fit fit) {
  const std::uint64_t w = picture.width;
  const std::uint64_t h = picture.height;
  // The width decides the scale when canvas.width / w is the smaller ratio (contain) or the larger (cover).
  const bool widthLimits = std::uint64_t{canvas.width} * h <= std::uint64_t{canvas.height} * w;
  switch (fit) {
    case Fit::Stretch:
      return {canvas.width, canvas.height};
    case Fit::None:
      return {w, h};
    case Fit::Contain:
      if (widthLimits)
        return {canvas.width, std::clamp<std::uint64_t>(RoundedQuotient(h * canvas.width, w), 1, canvas.height)};
      return {std::clamp<std::uint64_t>(RoundedQuotient(w * canvas.height, h), 1, canvas.width), canvas.height};
    case Fit::Cover:
      if (!widthLimits) return {canvas.width, RoundedQuotient(h * canvas.width, w)};
      return {RoundedQuotient(w * canvas.height, h), canvas.height};
  }
  return {w, h};
}

AxisPlacement PlaceAxis(std::uint32_t canvas, std::uint64_t scaled, int alignment) {
  // Centred, an odd pixel of padding or of cropping goes after the picture.
  const std::int64_t room = static_cast<std::int64_t>(canvas) - static_cast<std::int64_t>(scaled);
  const std::int64_t start = alignment < 0 ? 0 : alignment > 0 ? room : room / 2;
  AxisPlacement axis;
  axis.canvas = canvas;
  axis.scaled = scaled;
  axis.before = static_cast<std::uint32_t>(std::max<std::int64_t>(start, 0));
  axis.visible.first = static_cast<std::uint64_t>(std::max<std::int64_t>(-start, 0));
  axis.visible.count =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(canvas - axis.before, scaled - axis.visible.first));
  return axis;
}

}  // namespace

Orientation OrientationOf(Rotation rotation, Flip flip) noexcept {
  Orientation o;
  switch (rotation) {
    case Rotation::None:
      break;
    case Rotation::Quarter:  // the left column becomes the top row
      o.transpose = true;
      o.mirrorY = true;
      break;
    case Rotation::Half:
      o.mirrorX = true;
      o.mirrorY = true;
      break;
    case Rotation::ThreeQuarters:  // the right column becomes the top row
      o.transpose = true;
      o.mirrorX = true;
      break;
  }
  // Mirrored after turning: the output's x runs along the source's y when transposed.
  if (flip == Flip::Horizontal) (o.transpose ? o.mirrorY : o.mirrorX) ^= true;
  if (flip == Flip::Vertical) (o.transpose ? o.mirrorX : o.mirrorY) ^= true;
  return o;
}

Placement Place(Size source, const Geometry& geometry) {
  Placement placement;
  if (source.width == 0 || source.height == 0) {
    // Nothing to scale or turn: an empty picture is written as it is, as Dotsmith writes it.
    if (Reshapes(geometry))
      throw PictureFailure("the picture has no pixels to fit, turn or mirror; leave out --size, --rotate and --flip");
    placement.source = source;
    placement.x = {source.width, source.width, 0, {0, source.width}};
    placement.y = {source.height, source.height, 0, {0, source.height}};
    return placement;
  }
  placement.source = source;
  placement.orientation = OrientationOf(geometry.rotation, geometry.flip);
  const Size oriented = placement.orientation.transpose ? Size{source.height, source.width} : source;
  const Size canvas = geometry.size.value_or(oriented);
  const auto [width, height] = Scaled(oriented, canvas, geometry.size ? geometry.fit : Fit::None);
  if (width >= kLargestProduct / oriented.width || height >= kLargestProduct / oriented.height) {
    throw PictureFailure("the picture is too long and thin to fit to this size; crop it first or use --fit contain");
  }
  placement.x = PlaceAxis(canvas.width, width, geometry.align.horizontal);
  placement.y = PlaceAxis(canvas.height, height, geometry.align.vertical);
  return placement;
}

Size ShrinkLimit(const Placement& placement) noexcept {
  const bool transpose = placement.orientation.transpose;
  const std::uint64_t width = transpose ? placement.y.scaled : placement.x.scaled;
  const std::uint64_t height = transpose ? placement.x.scaled : placement.y.scaled;
  return {static_cast<std::uint32_t>(std::min<std::uint64_t>(width, placement.source.width)),
          static_cast<std::uint32_t>(std::min<std::uint64_t>(height, placement.source.height))};
}

}  // namespace dotpack
