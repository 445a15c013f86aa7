#include "image_data_decoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "fault.h"
#include "inflater.h"
#include "interlace.h"
#include "unfilter.h"
#include "uninitialised_buffer.h"

namespace dotsmith::png {
namespace {

// Room for many rows at once, so zlib decodes in large strides.
constexpr std::size_t kWindowSize = std::size_t{1} << 18;

// Puts one unfiltered row of a pass into the bit image.
class RowPlacer {
public:
  RowPlacer(const RowReducer& reducer, BitImage& image, std::uint32_t maxPassWidth)
      : reducer_(reducer), image_(image), passBits_((std::size_t{maxPassWidth} + 7) / 8) {}

  void Place(const Pass& pass, std::uint32_t rowInPass, std::span<const std::uint8_t> row) {
    const std::uint32_t y = pass.y0 + rowInPass * pass.dy;
    if (pass.dx == 1) {  // a full row: no interleaving needed
      reducer_.Reduce(row, pass.width, image_.Row(y).data());
      return;
    }
    reducer_.Reduce(row, pass.width, passBits_.data());
    std::uint8_t* target = image_.Row(y).data();
    for (std::uint32_t i = 0; i < pass.width; ++i) {
      if (((passBits_[i / 8] >> (7 - i % 8)) & 1U) == 0) continue;
      const std::uint32_t x = pass.x0 + i * pass.dx;
      target[x / 8] = static_cast<std::uint8_t>(target[x / 8] | (0x80U >> (x % 8)));
    }
  }

private:
  const RowReducer& reducer_;
  BitImage& image_;
  std::vector<std::uint8_t> passBits_;
};

}  // namespace

void DecodeImageData(IdatStream& input, const ImageHeader& header, const RowReducer& reducer, BitImage& image) {
  const std::vector<Pass> passes = PassesOf(header.width, header.height, header.interlaced);
  const std::size_t pixelBytes = std::max<std::size_t>(1, BitsPerPixel(header) / 8);
  auto rowLength = [&](const Pass& pass) { return static_cast<std::size_t>(1 + RowBytes(header, pass.width)); };

  std::size_t maxRow = 1;
  std::uint32_t maxPassWidth = 0;
  std::uint64_t needed = 0;  // bytes the decompressor still has to deliver
  for (const Pass& pass : passes) {
    maxRow = std::max(maxRow, rowLength(pass));
    maxPassWidth = std::max(maxPassWidth, pass.width);
    needed += std::uint64_t{rowLength(pass)} * pass.height;
  }

  if (!passes.empty()) {
    // Two rows at least, so that a whole row always fits after the window moves on.
    const auto windowSize = static_cast<std::size_t>(std::min<std::uint64_t>(kWindowSize, needed));
    UninitialisedBuffer<std::uint8_t> window(std::max(windowSize, 2 * maxRow));
    const std::vector<std::uint8_t> zeros(maxRow);        // the row above a pass's first row
    UninitialisedBuffer<std::uint8_t> priorCopy(maxRow);  // the row above, once the window moved on
    RowPlacer placer(reducer, image, maxPassWidth);
    Inflater inflater;

    std::size_t passIndex = 0;
    std::uint32_t rowInPass = 0;
    std::size_t length = rowLength(passes[0]);
    const std::uint8_t* prior = zeros.data();
    std::size_t filled = 0;    // bytes in the window
    std::size_t consumed = 0;  // bytes of whole rows already placed
    bool done = false;
    bool outputFull = false;  // the last call stopped for want of room, not of input

    while (!done) {
      if (window.size() - filled < length) {
        if (prior != zeros.data() && prior != priorCopy.data()) {
          std::memcpy(priorCopy.data(), prior, length - 1);
          prior = priorCopy.data();
        }
        std::memmove(window.data(), window.data() + consumed, filled - consumed);
        filled -= consumed;
        consumed = 0;
      }
      // With its room used up the decompressor may hold output back although
      // it has taken all its input: it must not ask for the next chunk then.
      if (inflater.NeedsInput() && !outputFull) {
        const auto piece = input.NextPiece();
        if (piece.empty()) break;  // the file has ended inside the image data
        inflater.SetInput(piece);
      }
      const std::size_t space = static_cast<std::size_t>(std::min<std::uint64_t>(window.size() - filled, needed));
      const Inflater::Result result = inflater.Inflate(window.span().subspan(filled, space));
      outputFull = result.produced == space;
      filled += result.produced;
      needed -= result.produced;

      while (filled - consumed >= length) {
        std::uint8_t* row = window.data() + consumed;
        Unfilter(row[0], row + 1, prior, length - 1, pixelBytes);
        placer.Place(passes[passIndex], rowInPass, std::span<const std::uint8_t>(row + 1, length - 1));
        prior = row + 1;
        consumed += length;
        if (++rowInPass < passes[passIndex].height) continue;
        if (++passIndex == passes.size()) {
          done = true;
          break;
        }
        rowInPass = 0;
        length = rowLength(passes[passIndex]);
        prior = zeros.data();
      }
      if (done) break;

      // Only now do zlib's complaints count: once the rows are complete,
      // nothing after them (the stream's own check value included) matters.
      // A stream that ended with its chunk's data used up is one more chunk
      // that gave too little: its check value and the next chunk decide.
      if (result.code == Z_STREAM_END && !inflater.NeedsInput()) Fail(FaultKind::MissingMultipleIdat);
      if (result.code == Z_MEM_ERROR) Fail(FaultKind::OutOfMemory);
      if (result.code == Z_NEED_DICT) Fail(FaultKind::ZlibError, result.code);
      if (result.code < 0 && !(result.code == Z_BUF_ERROR && inflater.NeedsInput()))
        Fail(FaultKind::ZlibError, result.code);
    }
  }
  input.Finish();
}

}  // namespace dotsmith::png
