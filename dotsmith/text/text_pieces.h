// A long text made of pieces that can be formatted apart from each other,
// such as the row blocks of an image.
#pragma once

#include <cstddef>
#include <functional>
#include <span>

namespace dotsmith {

struct TextPieces {
  std::size_t count = 0;
  // Room that any one piece needs at most.
  std::size_t capacity = 0;
  // Puts piece `index` at the start of `room` (`capacity` bytes) and returns its length.
  std::function<std::size_t(std::size_t index, std::span<char> room)> format;
};

}  // namespace dotsmith
