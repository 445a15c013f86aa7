/*
 * Strips the two zlib header bytes, however the pieces split them, and feeds what is left, if
 * anything, to the deflate checker.
 */
#include "png/fast/checker_verdict.h"

#include <algorithm>

namespace dotsmith::png {

CheckerVerdict::CheckerVerdict(std::uint64_t outputLimit) : checker_(outputLimit), outputLimit_(outputLimit) {}

void CheckerVerdict::Feed(std::span<const std::uint8_t> piece) {
  const std::size_t header = std::min(headerLeft_, piece.size());
  headerLeft_ -= header;
  if (piece.size() > header) checker_.Feed(piece.subspan(header));
}

}  // namespace dotsmith::png
