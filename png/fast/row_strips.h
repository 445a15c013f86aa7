// The rows handed from the inflating thread to the unfiltering one in strips:
// the inflating fills a strip of the ring with whole rows and publishes it;
// the unfiltering thread unfilters its rows in place, gives them to the sink
// in file order, and releases each strip once the rows after it no longer
// need it (the row above a strip's first row lives in the strip before).
#pragma once

#include <cstddef>
#include <stop_token>

#include "png/fast/slot_ring.h"
#include "png/rows/image_data_rows.h"
#include "png/stream/image_header.h"

namespace dotsmith::png {

// Strips in the ring: one being filled, one waiting, and two being unfiltered
// (the one read, and the one before, holding the row above).
inline constexpr std::size_t kStrips = 4;
// The ring's one reader.
inline constexpr std::size_t kUnfilterer = 0;

// The size of the strips for an image inflated in strides of `stride` bytes
// (see kInflateStride): four strides (each hand-over may wake the other
// thread), but an eighth of the rows at most, so that a small image does not
// keep the unfiltering waiting for its first strip; never less than its
// longest row.
std::size_t StripBytes(const ImageHeader& header, std::size_t stride);

// The unfiltering thread's work: every strip published to `strips` (a ring
// of kStrips strips of StripBytes), until it is closed or `stop` is
// requested. Raises what the sink raised.
void UnfilterStrips(SlotRing& strips, const ImageHeader& header, UnfilteredRowSink& sink, const std::stop_token& stop);

}  // namespace dotsmith::png
