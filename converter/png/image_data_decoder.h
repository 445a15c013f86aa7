// Inflating and unfiltering the image data, row by row of every pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "buffered_input.h"
#include "idat_stream.h"
#include "image_data_replay.h"
#include "image_header.h"
#include "inflate_feed.h"
#include "inflater.h"
#include "interlace.h"
#include "pass_cursor.h"
#include "row_window.h"

namespace dotsmith::png {

#if DOTSMITH_FAST_INFLATE
class IsalLibrary;
#endif

// Room the decompressor writes into: many rows at once, so zlib decodes in large strides.
inline constexpr std::size_t kImageDataWindow = std::size_t{1} << 18;

// The rows of every pass, unfiltered, one at a time in file order, as zlib
// inflates them from `input`.
class ImageDataRows {
public:
  // `windowSize`: see kImageDataWindow. With `passCount`, only the rows of the
  // first so many passes that hold data are decoded (and room made for no more).
  ImageDataRows(IdatStream& input, const ImageHeader& header, std::size_t windowSize, std::size_t passCount = SIZE_MAX);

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
  std::optional<RowWindow> window_;
  std::optional<InflateFeed<Inflater>> feed_;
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

// Decodes every row of every pass from `input` into `sink`, stopping once the
// last row is complete; then tests the last IDAT chunk's check value.
// `windowSize`: see kImageDataWindow.
void DecodeImageData(IdatStream& input, const ImageHeader& header, std::size_t windowSize, UnfilteredRowSink& sink);

#if DOTSMITH_FAST_INFLATE
// The fast inflater's library, asked for only once an image is large enough
// for it (SystemIsal, or a test's own); null: zlib alone.
using IsalLoader = const IsalLibrary* (*)();
// As above, with the fast inflater's library from `loadIsal`.
void DecodeImageData(IdatStream& input, const ImageHeader& header, std::size_t windowSize, UnfilteredRowSink& sink,
                     IsalLoader loadIsal);
#endif

// Decodes the image data once more, from where it began in `input`'s source;
// false when the source cannot go back there.
bool DecodeImageDataAgain(BufferedInput& input, const ImageDataStart& start, const ImageHeader& header,
                          std::size_t windowSize, UnfilteredRowSink& sink);

}  // namespace dotsmith::png
