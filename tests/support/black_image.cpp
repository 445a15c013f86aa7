/*
 * Builds a PNG whose pixels are all zero by handing zlib the same row once per scanline, so memory
 * holds one row, a small output piece and the compressed result. AllBlackImage then wraps that
 * result in chunks.
 */
#include "tests/support/black_image.h"

#include <zlib.h>

#include <stdexcept>

namespace testing_support {
namespace {

// Deflates `rows` scanlines of filter byte 0 and `rowBytes` zero bytes each.
Bytes CompressZeroRows(std::size_t rowBytes, std::uint32_t rows) {
  z_stream stream{};
  if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK) throw std::runtime_error("deflateInit failed");
  const Bytes row(rowBytes + 1, 0);
  Bytes out;
  Bytes piece(1 << 16);
  // One turn more than there are rows: the extra one brings no input and finishes the stream.
  for (std::uint32_t y = 0;; ++y) {
    const bool last = y >= rows;
    if (!last) {
      stream.next_in = const_cast<Bytef*>(row.data());  // zlib's input pointer is not const
      stream.avail_in = static_cast<uInt>(row.size());
    }
    int result = Z_OK;
    // A completely filled piece may mean more output is waiting, so deflate is called again before
    // the next row.
    do {
      stream.next_out = piece.data();
      stream.avail_out = static_cast<uInt>(piece.size());
      result = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
      out.insert(out.end(), piece.begin(),
                 piece.begin() + static_cast<std::ptrdiff_t>(piece.size() - stream.avail_out));
    } while (stream.avail_out == 0 && result != Z_STREAM_END);
    if (last) break;
  }
  deflateEnd(&stream);
  return out;
}

}  // namespace

Bytes AllBlackImage(std::uint32_t width, std::uint32_t height) {
  PngBuilder builder;
  // Pixels are packed eight to a byte, rounded up: a width of 9 takes 2 bytes.
  builder.Header(width, height, 1, 0)
      .ImageData(CompressZeroRows((std::size_t{width} + 7) / 8, height), std::size_t{1} << 20)
      .End();
  return builder.Data();
}

}  // namespace testing_support
