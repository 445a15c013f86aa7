#include "png/rgba_rows.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/uninitialised_buffer.h"
#include "png/pixels/rgba_expander.h"
#include "png/rows/interlace.h"
#include "png/rows/pass_readers.h"
#include "png/stream/buffered_input.h"

namespace dotsmith::png {
namespace {

// The first row j of `pass` whose image row y0 + j * dy is y or below it (its height when none).
std::uint32_t FirstPassRowAtOrBelow(const Pass& pass, std::uint32_t y) noexcept {
  const std::uint32_t j = y <= pass.y0 ? 0 : (y - pass.y0 + pass.dy - 1) / pass.dy;
  return std::min(j, pass.height);
}

// Puts the pixels of one pass row into their image row, kept as stored.
void PlacePassRow(const Pass& pass, std::span<const std::uint8_t> row, unsigned bitsPerPixel,
                  std::span<std::uint8_t> target) noexcept {
  if (bitsPerPixel >= 8) {
    const std::size_t pixelBytes = bitsPerPixel / 8;
    for (std::uint32_t i = 0; i < pass.width; ++i) {
      const std::size_t x = pass.x0 + std::size_t{i} * pass.dx;
      std::memcpy(&target[x * pixelBytes], &row[i * pixelBytes], pixelBytes);
    }
    return;
  }
  // Packed pixels are ORed into a zeroed row.
  const unsigned mask = (1U << bitsPerPixel) - 1U;
  for (std::uint32_t i = 0; i < pass.width; ++i) {
    const std::size_t from = std::size_t{i} * bitsPerPixel;
    const unsigned sample = (row[from / 8] >> (8 - bitsPerPixel - from % 8)) & mask;
    const std::size_t to = (pass.x0 + std::size_t{i} * pass.dx) * bitsPerPixel;
    target[to / 8] = static_cast<std::uint8_t>(target[to / 8] | (sample << (8 - bitsPerPixel - to % 8)));
  }
}

}  // namespace

PlainRgbaRows::PlainRgbaRows(const ImageColours& colours, RgbaRowSink& sink)
    : expander_(colours), rgba_(std::size_t{4} * colours.header.width), sink_(sink) {}

void PlainRgbaRows::Row(const Pass& pass, std::uint32_t rowInPass, std::span<const std::uint8_t> row) {
  expander_.Expand(row, pass.width, rgba_.span());
  sink_.Row(rowInPass, rgba_.span());
}

bool ReplayRgbaRows(ByteSource& source, const ImageDataReplay& replay, RgbaRowSink& sink, std::size_t bandBytes,
                    std::size_t stride) {
  const ImageHeader& header = replay.colours.header;
  if (header.width == 0) {
    // No pixels: nothing to read again.
    for (std::uint32_t y = 0; y < header.height; ++y) sink.Row(y, {});
    return true;
  }
  if (header.height == 0) return true;
  const RgbaExpander expander(replay.colours);
  if (!header.interlaced) {
    BufferedInput input(source);
    PlainRgbaRows rows(replay.colours, sink);
    return DecodeImageDataAgain(input, replay.start, header, stride, rows);
  }
  // An interlaced image: bands of rows, their pixels kept as stored, each
  // gathered from all passes at once.
  if (!source.Seek(replay.start.offset)) return false;
  PassReaders readers(source, replay.start, header, stride);
  const std::vector<Pass> passes = PassesOf(header.width, header.height, true);
  const unsigned bitsPerPixel = BitsPerPixel(header);
  // A row as stored: at most 8 bytes a pixel of at most 65535.
  const auto rowBytes = static_cast<std::size_t>(RowBytes(header, header.width));
  const auto bandRows = static_cast<std::uint32_t>(std::clamp<std::size_t>(bandBytes / rowBytes, 1, header.height));
  UninitialisedBuffer<std::uint8_t> band(bandRows * rowBytes);
  UninitialisedBuffer<std::uint8_t> rgba(std::size_t{4} * header.width);
  for (std::uint32_t top = 0; top < header.height; top += bandRows) {
    const std::uint32_t rows = std::min(bandRows, header.height - top);
    const std::uint32_t bottom = top + rows;
    if (bitsPerPixel < 8) {
      const auto packed = band.span().first(rows * rowBytes);
      std::fill(packed.begin(), packed.end(), std::uint8_t{0});
    }
    for (std::size_t p = 0; p < passes.size(); ++p) {
      const Pass& pass = passes[p];
      for (std::uint32_t j = FirstPassRowAtOrBelow(pass, top); j < FirstPassRowAtOrBelow(pass, bottom); ++j) {
        const std::uint32_t y = pass.y0 + j * pass.dy;
        PlacePassRow(pass, readers.NextRow(p), bitsPerPixel, band.span().subspan((y - top) * rowBytes, rowBytes));
      }
    }
    for (std::uint32_t r = 0; r < rows; ++r) {
      expander.Expand(band.span().subspan(r * rowBytes, rowBytes), header.width, rgba.span());
      sink.Row(top + r, rgba.span());
    }
  }
  return true;
}

}  // namespace dotsmith::png
