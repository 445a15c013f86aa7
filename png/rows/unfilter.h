// Undoing the PNG row filters in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace dotsmith::png {

// Reverses filter `type` on `row` (filter byte excluded) given the previous
// unfiltered row `prior`, at least as long (all zero for a pass's first row).
// `pixelBytes` is the distance to the corresponding byte of the pixel to the
// left, at least 1. A type above 4 leaves the row as stored.
void Unfilter(std::uint8_t type, std::span<std::uint8_t> row, std::span<const std::uint8_t> prior,
              std::size_t pixelBytes) noexcept;

}  // namespace dotsmith::png
