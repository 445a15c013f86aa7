// Where the picture lands on the output: turned and mirrored first, then
// scaled as the fit asks and placed by the alignment, in whole pixels.
#pragma once

#include <cstdint>

#include "dotpack/options.h"

namespace dotpack {

// Pixels [first, first + count) along one axis.
struct Span {
  std::uint64_t first = 0;
  std::uint32_t count = 0;
  bool operator==(const Span&) const = default;
};

// One axis, in the output's orientation.
struct AxisPlacement {
  std::uint32_t canvas = 0;  // the output's length
  std::uint64_t scaled = 0;  // the whole picture's length after scaling
  std::uint32_t before = 0;  // background pixels before the picture
  Span visible;              // the scaled picture's pixels that are on the canvas
  bool operator==(const AxisPlacement&) const = default;
};

// How the output's axes lie on the picture as its source sends it: output
// pixel (x, y) is source pixel (u, v) with (u, v) = (x, y), or (y, x) when
// transposed, then u counted from the right when mirrorX, v from the bottom
// when mirrorY.
struct Orientation {
  bool transpose = false;
  bool mirrorX = false;
  bool mirrorY = false;
  bool operator==(const Orientation&) const = default;
};

struct Placement {
  Size source;  // as the source sends it before any hint
  Orientation orientation;
  AxisPlacement x;
  AxisPlacement y;
  [[nodiscard]] Size Output() const noexcept { return {x.canvas, y.canvas}; }
};

Orientation OrientationOf(Rotation rotation, Flip flip) noexcept;

// Raises PictureFailure when the scaled picture is too large to map exactly.
Placement Place(Size source, const Geometry& geometry);

// The size a source may shrink the picture to before sending it (never
// below the scaled picture), in its own orientation; the source size itself
// when nothing shrinks.
Size ShrinkLimit(const Placement& placement) noexcept;

}  // namespace dotpack
