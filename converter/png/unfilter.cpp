/*
 * Undoes a PNG row filter in place, adding to each byte a prediction made from bytes already
 * restored. The loops must therefore run from left to right, and `prior` must be the row above in
 * its unfiltered form, with `length` readable bytes for types 2 to 4.
 */
#include "unfilter.h"

#include <cstdlib>

namespace dotsmith::png {
namespace {

// Ties go to left, then above, and the order of the tests matters. For 10, 20 and 15 the estimate
// is 15, so the upper left wins.
std::uint8_t Paeth(int left, int above, int upperLeft) noexcept {
  const int estimate = left + above - upperLeft;
  const int toLeft = std::abs(estimate - left);
  const int toAbove = std::abs(estimate - above);
  const int toUpperLeft = std::abs(estimate - upperLeft);
  if (toLeft <= toAbove && toLeft <= toUpperLeft) return static_cast<std::uint8_t>(left);
  if (toAbove <= toUpperLeft) return static_cast<std::uint8_t>(above);
  return static_cast<std::uint8_t>(upperLeft);
}

}  // namespace

void Unfilter(std::uint8_t type, std::uint8_t* row, const std::uint8_t* prior, std::size_t length,
              std::size_t pixelBytes) noexcept {
  const std::size_t lead = pixelBytes < length ? pixelBytes : length;
  switch (type) {
    case 1:  // Sub
      for (std::size_t i = pixelBytes; i < length; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - pixelBytes]);
      break;
    case 2:  // Up
      for (std::size_t i = 0; i < length; ++i) row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
      break;
    case 3:  // Average
      for (std::size_t i = 0; i < lead; ++i) row[i] = static_cast<std::uint8_t>(row[i] + (prior[i] >> 1));
      // The sum is taken as int, so its ninth bit survives the halving: 200 and 100 give 150.
      for (std::size_t i = lead; i < length; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + ((row[i - pixelBytes] + prior[i]) >> 1));
      break;
    case 4:  // Paeth
      // With nothing to the left, Paeth's choice always equals the byte above.
      for (std::size_t i = 0; i < lead; ++i) row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
      for (std::size_t i = lead; i < length; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + Paeth(row[i - pixelBytes], prior[i], prior[i - pixelBytes]));
      break;
    default:  // None, and unknown types taken as stored
      break;
  }
}

}  // namespace dotsmith::png
