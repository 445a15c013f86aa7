#include "c_array_text.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstring>
#include <limits>
#include <new>

namespace dotsmith {
namespace {

// "0xHH, " for every byte value, padded to eight bytes so that a value
// costs one eight-byte store (the next value overwrites the padding).
constexpr std::size_t kValueText = 6;
using ValueTexts = std::array<std::uint64_t, 256>;

constexpr ValueTexts MakeValueTexts() {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  ValueTexts texts{};
  for (std::size_t v = 0; v < texts.size(); ++v) {
    const std::array<char, 6> text = {'0', 'x', kDigits[v >> 4], kDigits[v & 15], ',', ' '};
    for (std::size_t i = 0; i < text.size(); ++i) {
      // Byte i of the stored word lands at out[i] on either byte order.
      const std::size_t shift = std::endian::native == std::endian::little ? 8 * i : 8 * (7 - i);
      texts[v] |= std::uint64_t{static_cast<unsigned char>(text[i])} << shift;
    }
  }
  return texts;
}

constexpr ValueTexts kValueTexts = MakeValueTexts();

// Puts the values' texts into `text` from `at` on; returns where they end.
// Each store reaches two bytes past its value's text.
std::size_t PutValues(std::span<const std::uint8_t> values, std::span<char> text, std::size_t at) noexcept {
  for (const std::uint8_t value : values) {
    std::memcpy(text.data() + at, &kValueTexts[value], sizeof(std::uint64_t));
    at += kValueText;
  }
  return at;
}

}  // namespace

std::string SizeLine(std::uint32_t width, std::uint32_t height) {
  return "// size: " + std::to_string(width) + "x" + std::to_string(height) + std::string(kLineBreak);
}

std::string DeclarationLine(std::string_view arrayName, std::uint64_t valueCount) {
  std::string line = "unsigned char ";
  line.append(arrayName);
  line += "[" + std::to_string(valueCount) + "] = {";
  line.append(kLineBreak);
  return line;
}

std::size_t RowBlockCapacity(std::size_t valueCount) {
  // At most seven bytes a value and four more: a block larger than memory can
  // address is memory that cannot be had.
  if (valueCount > (std::numeric_limits<std::size_t>::max() - 4) / 7) throw std::bad_alloc();
  // Every value with ", " and a line break after every 32nd, the final line
  // break, and the padding of the last eight-byte store.
  return valueCount * kValueText + (valueCount / kValuesPerLine + 1) * 2 + 2;
}

std::size_t FormatRowBlock(std::span<const std::uint8_t> values, std::span<char> text) noexcept {
  assert(text.size() >= RowBlockCapacity(values.size()));
  std::size_t at = 0;
  for (; values.size() >= kValuesPerLine; values = values.subspan(kValuesPerLine)) {
    at = PutValues(values.first(kValuesPerLine), text, at);
    // The 32nd value ends its line with a comma and no space.
    text[at - 1] = '\r';
    text[at++] = '\n';
  }
  at = PutValues(values, text, at);
  text[at++] = '\r';
  text[at++] = '\n';
  return at;
}

void AppendRowBlock(std::span<const std::uint8_t> values, std::string& text) {
  const std::size_t start = text.size();
  text.resize(start + RowBlockCapacity(values.size()));
  text.resize(start + FormatRowBlock(values, std::span(text).subspan(start)));
}

}  // namespace dotsmith
