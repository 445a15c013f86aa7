// One picture through the whole chain: pixel rule, invert, layout, format.
#pragma once

#include "dotpack/encoder.h"
#include "dotpack/options.h"
#include "picture/rows.h"

namespace dotpack {

struct Shape {
  Layout layout = Layout::Rows;
  BitOrder bitOrder = BitOrder::Msb;
};

// `watcher`, when given, sees every final bit row too (the preview).
void Convert(PictureSource& picture, const PixelRule& rule, Shape shape, Encoder& encoder,
             BitRowSink* watcher = nullptr);

}  // namespace dotpack
