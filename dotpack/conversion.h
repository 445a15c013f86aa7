// One picture through the whole chain: placement, pixel rule, invert,
// layout, format.
#pragma once

#include <cstdint>
#include <optional>

#include "dotpack/encoder.h"
#include "dotpack/options.h"
#include "dotpack/placement.h"
#include "picture/rows.h"

namespace dotpack {

struct Shape {
  Layout layout = Layout::Rows;
  BitOrder bitOrder = BitOrder::Msb;
};

// What a conversion made, for judging whether it looks right.
struct Outcome {
  Size size;
  std::uint64_t setBits = 0;
  std::optional<bool> transparent;  // unknown when the pixels' colours were never looked at
};

// Before the conversion: where the picture goes, with the source told how far
// it will be shrunk. The output's size is the placement's.
Placement Prepare(PictureSource& picture, const Geometry& geometry);

// `watcher`, when given, sees every final bit row too (the preview).
Outcome Convert(PictureSource& picture, const Placement& placement, const PixelRule& rule, const Geometry& geometry,
                Shape shape, Encoder& encoder, BitRowSink* watcher = nullptr);

}  // namespace dotpack
