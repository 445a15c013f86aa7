// The image as rows of 8-bit red, green, blue and alpha, for programs that
// need more than one bit a pixel: straight from the image data as it is
// decoded (PngReader::ReadRgba, png_reader.h), or once more after a whole
// read of the file:
//
//   DecodedPng png = ReadPngWithReplay(source, canObtain); // as ReadPng: same failures, same bits
//   ...
//   if (!ReplayRgbaRows(source, png.replay, sink)) ... // the source cannot go back (a pipe)
//
// The sink is given every row, top row first: 4 * width bytes a row, red,
// green, blue as the colour rules see them (before the "not black" test),
// alpha 255 where the image has none, its alpha channel for colour types 4
// and 6, the tRNS chunk for the others. A plain image's rows are decoded on
// threads where that pays and the sink can start again: it may then be told
// to StartAgain and be given every row anew. Memory stays at a few rows: an
// interlaced image is gathered in bands of rows whose samples, as stored,
// fit in `bandBytes`, its seven passes read side by side (each pass inflates
// the data up to its own end: about twice the data in all). A source whose
// bytes changed since the first read fails as a damaged file would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/uninitialised_buffer.h"
#include "png/image_data_decoder.h"
#include "png/pixels/rgba_expander.h"
#include "png/stream/byte_source.h"
#include "png/stream/image_data_replay.h"

namespace dotsmith::png {

class RgbaRowSink {
public:
  virtual ~RgbaRowSink() = default;
  // Row y, 4 * width bytes; valid only during the call.
  virtual void Row(std::uint32_t y, std::span<const std::uint8_t> rgba) = 0;
  // Whether it can forget the rows given so far, to be given them again from
  // the first: what a plain image's rows need to be decoded on threads.
  [[nodiscard]] virtual bool CanStartAgain() const { return false; }
  virtual void StartAgain() {}
};

// The rows of a plain (not interlaced) image, each expanded to RGBA and
// handed on as soon as it is decoded, on the thread that decodes it.
class PlainRgbaRows final : public UnfilteredRowSink {
public:
  PlainRgbaRows(const ImageColours& colours, RgbaRowSink& sink);

  void Row(const Pass& pass, std::uint32_t rowInPass, std::span<const std::uint8_t> row) override;
  [[nodiscard]] bool CanStartAgain() const override { return sink_.CanStartAgain(); }
  void StartAgain() override { sink_.StartAgain(); }

private:
  RgbaExpander expander_;
  UninitialisedBuffer<std::uint8_t> rgba_;
  RgbaRowSink& sink_;
};

// Rows of an interlaced image held at a time, in bytes of their samples as stored (at least one row).
inline constexpr std::size_t kRgbaBandBytes = std::size_t{4} << 20;

// False, before any row, when the source cannot go back to the image data.
[[nodiscard]] bool ReplayRgbaRows(ByteSource& source, const ImageDataReplay& replay, RgbaRowSink& sink,
                                  std::size_t bandBytes = kRgbaBandBytes, std::size_t stride = kInflateStride);

}  // namespace dotsmith::png
