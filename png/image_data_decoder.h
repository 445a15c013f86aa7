// Decoding the image data into a sink of rows: through the fast path where
// it may pay, else (or when it gives up) with zlib alone.
#pragma once

#include <cstddef>

#include "png/rows/image_data_rows.h"
#include "png/stream/buffered_input.h"
#include "png/stream/idat_stream.h"
#include "png/stream/image_data_replay.h"
#include "png/stream/image_header.h"
#if DOTSMITH_FAST_INFLATE
#include "inflate/isal_library.h"
#endif

namespace dotsmith::png {

// Decodes every row of every pass from `input` into `sink`, stopping once the
// last row is complete; then tests the last IDAT chunk's check value.
// `stride`: see kInflateStride.
void DecodeImageData(IdatStream& input, const ImageHeader& header, std::size_t stride, UnfilteredRowSink& sink);

#if DOTSMITH_FAST_INFLATE
// The fast inflater's library, asked for only once an image is large enough
// for it (SystemIsal, or a test's own); null: zlib alone.
using IsalLoader = std::optional<inflate::IsalLibrary> (*)();
// As above, with the fast inflater's library from `loadIsal`.
void DecodeImageData(IdatStream& input, const ImageHeader& header, std::size_t stride, UnfilteredRowSink& sink,
                     IsalLoader loadIsal);
#endif

// Decodes the image data once more, from where it began in `input`'s source;
// false when the source cannot go back there.
bool DecodeImageDataAgain(BufferedInput& input, const ImageDataStart& start, const ImageHeader& header,
                          std::size_t stride, UnfilteredRowSink& sink);

}  // namespace dotsmith::png
