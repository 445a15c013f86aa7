// Inflating and unfiltering the image data, row by row of every pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "buffered_input.h"
#include "idat_stream.h"
#include "image_data_replay.h"
#include "image_header.h"
#include "interlace.h"

namespace dotsmith::png {

// Room the decompressor writes into: many rows at once, so zlib decodes in large strides.
inline constexpr std::size_t kImageDataWindow = std::size_t{1} << 18;

// Takes each unfiltered row (filter byte excluded) in file order.
class UnfilteredRowSink {
public:
  virtual ~UnfilteredRowSink() = default;
  // Row `rowInPass` of `pass`; false when no further row is wanted.
  virtual bool Row(const Pass& pass, std::uint32_t rowInPass, std::span<const std::uint8_t> row) = 0;
};

// Decodes every row of every pass from `input` into `sink`, stopping once the
// last row is complete; then tests the last IDAT chunk's check value. When
// the sink wants no more rows, it returns at once, testing nothing further.
// `windowSize`: see kImageDataWindow.
void DecodeImageData(IdatStream& input, const ImageHeader& header, std::size_t windowSize, UnfilteredRowSink& sink);

// Decodes the image data once more, from where it began in `input`'s source;
// false when the source cannot go back there.
bool DecodeImageDataAgain(BufferedInput& input, const ImageDataStart& start, const ImageHeader& header,
                          std::size_t windowSize, UnfilteredRowSink& sink);

}  // namespace dotsmith::png
