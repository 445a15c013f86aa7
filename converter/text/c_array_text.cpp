#include "c_array_text.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstring>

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

char* PutValues(const std::uint8_t* values, std::size_t count, char* out) noexcept {
  for (std::size_t i = 0; i < count; ++i, out += kValueText) std::memcpy(out, &kValueTexts[values[i]], 8);
  return out;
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

std::size_t RowBlockCapacity(std::size_t valueCount) noexcept {
  // Every value with ", " and a line break after every 32nd, the final line
  // break, and the padding of the last eight-byte store.
  return valueCount * kValueText + (valueCount / kValuesPerLine + 1) * 2 + 2;
}

std::size_t FormatRowBlock(std::span<const std::uint8_t> values, std::span<char> text) noexcept {
  assert(text.size() >= RowBlockCapacity(values.size()));
  char* out = text.data();
  const std::uint8_t* next = values.data();
  for (std::size_t lines = values.size() / kValuesPerLine; lines > 0; --lines, next += kValuesPerLine) {
    out = PutValues(next, kValuesPerLine, out);
    // The 32nd value ends its line with a comma and no space.
    out[-1] = '\r';
    *out++ = '\n';
  }
  out = PutValues(next, values.size() % kValuesPerLine, out);
  *out++ = '\r';
  *out++ = '\n';
  return static_cast<std::size_t>(out - text.data());
}

void AppendRowBlock(std::span<const std::uint8_t> values, std::string& text) {
  const std::size_t start = text.size();
  text.resize(start + RowBlockCapacity(values.size()));
  text.resize(start + FormatRowBlock(values, std::span(text).subspan(start)));
}

}  // namespace dotsmith
