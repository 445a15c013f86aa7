#include "rgba_rows.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "buffered_input.h"
#include "uninitialised_buffer.h"
#include "interlace.h"
#include "rgba_expander.h"

namespace dotsmith::png {
namespace {

// A plain image: each row handed on as soon as it is decoded.
class RowsInOrder final : public UnfilteredRowSink {
public:
  RowsInOrder(const RgbaExpander& expander, std::uint32_t width, RgbaRowSink& sink)
      : expander_(expander), rgba_(std::size_t{4} * width), sink_(sink) {}

  bool Row(const Pass& pass, std::uint32_t rowInPass, std::span<const std::uint8_t> row) override {
    expander_.Expand(row, pass.width, rgba_.span());
    sink_.Row(rowInPass, rgba_.span());
    return true;
  }

private:
  const RgbaExpander& expander_;
  UninitialisedBuffer<std::uint8_t> rgba_;
  RgbaRowSink& sink_;
};

// Rows j of `pass` whose image row y0 + j * dy lies in [top, bottom).
std::uint32_t PassRowsWithin(const Pass& pass, std::uint32_t top, std::uint32_t bottom) noexcept {
  const auto firstAtOrAfter = [&pass](std::uint32_t y) {
    const std::uint32_t j = y <= pass.y0 ? 0 : (y - pass.y0 + pass.dy - 1) / pass.dy;
    return std::min(j, pass.height);
  };
  return firstAtOrAfter(bottom) - firstAtOrAfter(top);
}

// An interlaced image: one band of rows gathered from every pass, its pixels
// kept as stored (most formats take far less than their RGBA, so bands are
// tall and the image data is decoded fewer times); wants no more rows once
// the band is complete.
class BandGatherer final : public UnfilteredRowSink {
public:
  BandGatherer(const ImageHeader& header, std::span<std::uint8_t> band, std::size_t rowBytes, std::uint32_t top,
               std::uint32_t rows, const std::vector<Pass>& passes)
      : band_(band), rowBytes_(rowBytes), bitsPerPixel_(BitsPerPixel(header)), top_(top), bottom_(top + rows) {
    for (const Pass& pass : passes) missing_ += PassRowsWithin(pass, top_, bottom_);
    // Packed pixels are ORed into place.
    if (bitsPerPixel_ < 8) std::ranges::fill(band_.first(rows * rowBytes_), std::uint8_t{0});
  }

  bool Row(const Pass& pass, std::uint32_t rowInPass, std::span<const std::uint8_t> row) override {
    const std::uint32_t y = pass.y0 + rowInPass * pass.dy;
    if (y < top_ || y >= bottom_) return true;
    const std::span<std::uint8_t> target = band_.subspan((y - top_) * rowBytes_, rowBytes_);
    if (bitsPerPixel_ >= 8) {
      const std::size_t pixelBytes = bitsPerPixel_ / 8;
      for (std::uint32_t i = 0; i < pass.width; ++i) {
        const std::size_t x = pass.x0 + std::size_t{i} * pass.dx;
        std::memcpy(&target[x * pixelBytes], &row[i * pixelBytes], pixelBytes);
      }
    } else {
      const unsigned mask = (1U << bitsPerPixel_) - 1U;
      for (std::uint32_t i = 0; i < pass.width; ++i) {
        const std::size_t from = std::size_t{i} * bitsPerPixel_;
        const unsigned sample = (row[from / 8] >> (8 - bitsPerPixel_ - from % 8)) & mask;
        const std::size_t to = (pass.x0 + std::size_t{i} * pass.dx) * bitsPerPixel_;
        target[to / 8] = static_cast<std::uint8_t>(target[to / 8] | (sample << (8 - bitsPerPixel_ - to % 8)));
      }
    }
    return --missing_ > 0;
  }

private:
  std::span<std::uint8_t> band_;
  std::size_t rowBytes_;
  unsigned bitsPerPixel_;
  std::uint32_t top_;
  std::uint32_t bottom_;
  std::uint64_t missing_ = 0;
};

}  // namespace

bool ReplayRgbaRows(ByteSource& source, const ImageDataReplay& replay, RgbaRowSink& sink, std::size_t bandBytes,
                    std::size_t windowSize) {
  const ImageHeader& header = replay.colours.header;
  if (header.width == 0) {
    // No pixels: nothing to read again.
    for (std::uint32_t y = 0; y < header.height; ++y) sink.Row(y, {});
    return true;
  }
  if (header.height == 0) return true;
  const RgbaExpander expander(replay.colours);
  BufferedInput input(source);
  if (!header.interlaced) {
    RowsInOrder rows(expander, header.width, sink);
    return DecodeImageDataAgain(input, replay.start, header, windowSize, rows);
  }
  // A row as stored: at most 8 bytes a pixel of at most 65535.
  const auto rowBytes = static_cast<std::size_t>(RowBytes(header, header.width));
  const auto bandRows = static_cast<std::uint32_t>(std::clamp<std::size_t>(bandBytes / rowBytes, 1, header.height));
  UninitialisedBuffer<std::uint8_t> band(bandRows * rowBytes);
  UninitialisedBuffer<std::uint8_t> rgba(std::size_t{4} * header.width);
  const std::vector<Pass> passes = PassesOf(header.width, header.height, true);
  for (std::uint32_t top = 0; top < header.height; top += bandRows) {
    const std::uint32_t rows = std::min(bandRows, header.height - top);
    BandGatherer gatherer(header, band.span(), rowBytes, top, rows, passes);
    if (!DecodeImageDataAgain(input, replay.start, header, windowSize, gatherer)) return false;
    for (std::uint32_t r = 0; r < rows; ++r) {
      expander.Expand(band.span().subspan(r * rowBytes, rowBytes), header.width, rgba.span());
      sink.Row(top + r, rgba.span());
    }
  }
  return true;
}

}  // namespace dotsmith::png
