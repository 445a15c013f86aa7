// Scales RGBA rows by an area average: each output pixel is the mean of the
// source area it covers, every source pixel weighted by the exact fraction
// of it inside, in linear light; opacity is averaged as coverage.
//
// Shrinking, this keeps thin lines and text as the grey they add up to,
// which a threshold or dithering then turns into dots. Enlarging, an output
// pixel lies inside one source pixel (a copy) or across the edge of two (a
// mix of both by how much of each it covers): whole factors repeat pixels
// exactly, and any other factor blurs no edge by more than one pixel, where
// bilinear filtering would spread each edge over a whole source pixel of
// ramp that the threshold turns into edges that wander.
//
// Rows stream: the resampler holds one source row in linear light, one
// output row being summed and one weight a source column, never the picture.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dotpack/placement.h"
#include "picture/rows.h"

namespace dotpack {

// One axis of the mapping: the source's length, the scaled length, and the
// scaled pixels that are wanted.
struct AxisScale {
  std::uint32_t source = 0;
  std::uint64_t scaled = 0;
  Span wanted;
};

// Sends `next` the wanted rows of the scaled picture, each of the wanted
// columns, in the source's orientation; source rows after the last wanted
// one are ignored.
std::unique_ptr<RgbaRowSink> MakeResampler(AxisScale x, AxisScale y, RgbaRowSink& next);

}  // namespace dotpack
