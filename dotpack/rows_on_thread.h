// A picture's RGBA rows handed to a sink that works on a thread of its own,
// so that the decoder's thread goes on decoding while the sink (dotpack's
// colour chain: resampling, the pixel rule, dithering) works on the rows
// before. The rows are copied into a bounded ring of slots; the sender waits
// when all are full. The sink sees the same rows in the same order as when
// sent to it directly, and its failure is the one raised, as it would be.
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture/rows.h"

namespace dotpack {

// Pixels from which a thread for the sink pays for its start and the copies.
inline constexpr std::uint64_t kRowsOnThreadFrom = std::uint64_t{1} << 22;

// Sends `picture`'s rows to `sink` on a thread that lives for this call only.
// A source may start again (CanStartAgain / StartAgain) as `sink` allows:
// the rows not yet taken are dropped, and `sink` starts again on its thread.
// Whatever `sink` raises is raised here, before any failure of the source
// after that row; `sink` is not used after a failure.
void SendRgbaOnThread(PictureSource& picture, RgbaRowSink& sink);

}  // namespace dotpack
