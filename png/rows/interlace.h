// The passes of a PNG image: one for a plain image, seven for Adam7.
#pragma once

#include <cstdint>
#include <vector>

namespace dotsmith::png {

struct Pass {
  std::uint32_t width;   // pixels in each of the pass's rows
  std::uint32_t height;  // rows in the pass
  std::uint32_t x0, dx;  // column of the pass's pixel i: x0 + i * dx
  std::uint32_t y0, dy;  // row of the pass's row j: y0 + j * dy
};

// The passes that hold data, in file order; empty passes are left out, as
// they have no rows and no filter bytes in the file.
std::vector<Pass> PassesOf(std::uint32_t width, std::uint32_t height, bool interlaced);

}  // namespace dotsmith::png
