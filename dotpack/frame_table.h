// A table of frames of one size, written as one output: in C one array of
// the frames, NAME[NAME_FRAMES][NAME_FRAME_BYTES], with the size macros and
// the frames' delays where the inputs give them (NAME_delays, milliseconds);
// for LVGL the frames' data (each after its palette) in NAME_map and an
// array of image descriptors NAME; raw bytes the frames one after another;
// PBM one P4 image a frame, one after another, as Netpbm reads several
// images of one file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dotpack/encoder.h"
#include "dotpack/options.h"

namespace dotpack {

struct FrameTable {
  ArrayDescription array;  // its `frames` the count of `frames`, `delays` whether `delaysMs` is given
  std::vector<std::vector<std::uint8_t>> frames;  // the layout's bytes of each
  std::vector<std::uint32_t> delaysMs;            // one a frame, or none
};

void WriteFrameTable(Format format, const FrameTable& table, ByteSink& sink);

}  // namespace dotpack
