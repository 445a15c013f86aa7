// The fast path: the image data read ahead on one thread, inflated through
// ISA-L on the calling one, checked the way zlib judges it on a third, and
// unfiltered into the sink on a fourth. One function owns the four: it starts
// them, stops them, joins them and decides which failure counts.
#pragma once

#include <cstddef>

#include "inflate/isal_library.h"
#include "png/rows/image_data_rows.h"
#include "png/stream/idat_stream.h"
#include "png/stream/image_header.h"

namespace dotsmith::png {

// Whether the threads pay for starting (measured, see bench/README.md): from
// 1 MiB of rows where a pixel is a byte or more, where unfiltering costs
// about as much as inflating; from 8 MiB for smaller pixels (line art), whose
// rows inflate and unfilter so quickly that below that the threads do not pay.
[[nodiscard]] bool FastPathPays(const ImageHeader& header);

// Decodes every row into `sink`; false when the fast path cannot vouch for
// the rows (zlib then decodes from the start). `stride`: see kInflateStride.
// Raises what stops the rows short, every thread stopped and joined by then.
bool DecodeOnThreads(IdatStream& input, const ImageHeader& header, std::size_t stride, const inflate::IsalLibrary& isal,
                     UnfilteredRowSink& sink);

}  // namespace dotsmith::png
