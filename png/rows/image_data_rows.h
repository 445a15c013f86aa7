// Inflating and unfiltering the image data with zlib, row by row of every
// pass, and the interface of what takes the rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "inflate/zlib_inflater.h"
#include "png/rows/inflate_feed.h"
#include "png/rows/interlace.h"
#include "png/rows/pass_cursor.h"
#include "png/rows/row_buffer.h"
#include "png/stream/idat_stream.h"
#include "png/stream/image_header.h"

namespace dotsmith::png {

// Room the decompressor writes into: many rows at once, so zlib decodes in large strides.
inline constexpr std::size_t kInflateStride = std::size_t{1} << 18;

// The rows of every pass, unfiltered, one at a time in file order, as zlib
// inflates them from `input`.
class ImageDataRows {
public:
  // `stride`: see kInflateStride. With `passCount`, only the rows of the
  // first so many passes that hold data are decoded (and room made for no more).
  ImageDataRows(IdatStream& input, const ImageHeader& header, std::size_t stride, std::size_t passCount = SIZE_MAX);

  struct Row {
    std::size_t passIndex;  // among the passes that hold data
    const Pass& pass;
    std::uint32_t rowInPass;
    std::span<const std::uint8_t> data;  // filter byte excluded; valid until the next call
  };
  // The next row; none once the last row has gone by, after testing the last
  // IDAT chunk's check value. Raises the fault that stops the rows short.
  std::optional<Row> Next();

private:
  IdatStream& input_;
  PassCursor cursor_;
  std::size_t pixelBytes_;
  std::optional<RowBuffer> buffer_;
  std::optional<InflateFeed<inflate::Inflater>> feed_;
  bool rowTaken_ = false;  // the cursor still stands on the row last returned
  bool finished_ = false;
};

// Takes each unfiltered row (filter byte excluded) in file order.
class UnfilteredRowSink {
public:
  virtual ~UnfilteredRowSink() = default;
  // Row `rowInPass` of `pass`.
  virtual void Row(const Pass& pass, std::uint32_t rowInPass, std::span<const std::uint8_t> row) = 0;
  // Whether it can forget the rows given so far, to be given them again
  // from the first (not when what it did with them cannot be undone).
  [[nodiscard]] virtual bool CanStartAgain() const { return false; }
  virtual void StartAgain() {}
};

}  // namespace dotsmith::png
