// The fast path: the image data inflated through ISA-L on this thread, read
// ahead and checked on two more, unfiltered into the sink on a fourth.
#pragma once

#include <cstddef>
#include <cstdint>

#include "inflate/isal_library.h"
#include "png/fast/background_checker.h"
#include "png/rows/image_data_rows.h"
#include "png/stream/idat_stream.h"
#include "png/stream/image_header.h"

namespace dotsmith::png {

// Below this much output zlib alone is quicker: the checker beside ISA-L
// pays only on a core of its own, and a thread only pays from here on.
inline constexpr std::uint64_t kFastInflateFrom = BackgroundChecker::kThreadFrom;

// Decodes every row into `sink`; false when the fast inflater gave up (zlib
// then decodes from the start). Raises what stops the rows short.
bool DecodeOnThreads(IdatStream& input, const ImageHeader& header, std::size_t windowSize,
                     const inflate::IsalLibrary& isal, UnfilteredRowSink& sink);

}  // namespace dotsmith::png
