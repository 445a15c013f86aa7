/*
 * Makes repeatable test data: the fixed seed gives the same bytes for a size on every run.
 */
#include "tests/support/image_like.h"

#include <cstdint>

namespace testing_support {

Bytes ImageLike(std::size_t size) {
  Bytes bytes(size);
  std::uint32_t state = 7;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 1103515245U + 12345U;
    // Bytes 0..4095 are zero, 4096..12287 gradient plus noise of 0..7, then zero again.
    bytes[i] = (i / 4096) % 3 == 0 ? std::uint8_t{0} : static_cast<std::uint8_t>(i / 7 + (state >> 29U));
  }
  return bytes;
}

}  // namespace testing_support
