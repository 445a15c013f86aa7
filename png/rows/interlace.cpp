/*
 * Works out which pixels each pass covers from the image size alone: a plain image is one pass
 * over every row, even at width 0.
 */
#include "png/rows/interlace.h"

#include <array>

namespace dotsmith::png {

std::vector<Pass> PassesOf(std::uint32_t width, std::uint32_t height, bool interlaced) {
  if (!interlaced) {
    if (height == 0) return {};
    return {Pass{width, height, 0, 1, 0, 1}};
  }
  struct Step {
    std::uint32_t x0, dx, y0, dy;
  };
  static constexpr std::array<Step, 7> kAdam7{
      {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4}, {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}}};
  std::vector<Pass> passes;
  for (const Step& step : kAdam7) {
    // Rounds up: width 5 with x0 4 and dx 8 gives (5 - 4 + 7) / 8 = 1. The test keeps the unsigned
    // subtraction from wrapping when width is below x0.
    const std::uint32_t passWidth = width > step.x0 ? (width - step.x0 + step.dx - 1) / step.dx : 0;
    const std::uint32_t passHeight = height > step.y0 ? (height - step.y0 + step.dy - 1) / step.dy : 0;
    if (passWidth == 0 || passHeight == 0) continue;
    passes.push_back({passWidth, passHeight, step.x0, step.dx, step.y0, step.dy});
  }
  return passes;
}

}  // namespace dotsmith::png
