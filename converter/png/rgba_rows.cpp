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

// An interlaced image: the pixels of one band of rows, gathered from every
// pass; wants no more rows once the band is complete.
class BandGatherer final : public UnfilteredRowSink {
public:
  BandGatherer(const RgbaExpander& expander, std::span<std::uint8_t> band, std::uint32_t width, std::uint32_t top,
               std::uint32_t rows, const std::vector<Pass>& passes)
      : expander_(expander),
        band_(band),
        rowBytes_(std::size_t{4} * width),
        top_(top),
        bottom_(top + rows),
        passRgba_(rowBytes_) {
    for (const Pass& pass : passes) missing_ += PassRowsWithin(pass, top_, bottom_);
  }

  [[nodiscard]] std::uint64_t Missing() const noexcept { return missing_; }

  bool Row(const Pass& pass, std::uint32_t rowInPass, std::span<const std::uint8_t> row) override {
    const std::uint32_t y = pass.y0 + rowInPass * pass.dy;
    if (y < top_ || y >= bottom_) return true;
    expander_.Expand(row, pass.width, passRgba_.span());
    const std::span<std::uint8_t> target = band_.subspan((y - top_) * rowBytes_, rowBytes_);
    for (std::uint32_t i = 0; i < pass.width; ++i) {
      std::memcpy(&target[std::size_t{4} * (pass.x0 + i * pass.dx)], &passRgba_.span()[std::size_t{4} * i], 4);
    }
    return --missing_ > 0;
  }

private:
  const RgbaExpander& expander_;
  std::span<std::uint8_t> band_;
  std::size_t rowBytes_;
  std::uint32_t top_;
  std::uint32_t bottom_;
  UninitialisedBuffer<std::uint8_t> passRgba_;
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
  const std::size_t rowBytes = std::size_t{4} * header.width;
  const auto bandRows = static_cast<std::uint32_t>(std::clamp<std::size_t>(bandBytes / rowBytes, 1, header.height));
  UninitialisedBuffer<std::uint8_t> band(bandRows * rowBytes);
  const std::vector<Pass> passes = PassesOf(header.width, header.height, true);
  for (std::uint32_t top = 0; top < header.height; top += bandRows) {
    const std::uint32_t rows = std::min(bandRows, header.height - top);
    BandGatherer gatherer(expander, band.span(), header.width, top, rows, passes);
    if (!DecodeImageDataAgain(input, replay.start, header, windowSize, gatherer)) return false;
    for (std::uint32_t r = 0; r < rows; ++r) sink.Row(top + r, band.span().subspan(r * rowBytes, rowBytes));
  }
  return true;
}

}  // namespace dotsmith::png
