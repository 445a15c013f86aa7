#include "c_array_text.h"

#include <array>
#include <cstring>

namespace dotsmith {
namespace {

// "0xHH, " for every byte value, so that a value costs one copy.
constexpr std::size_t kValueText = 6;
using ValueTexts = std::array<std::array<char, kValueText>, 256>;

constexpr ValueTexts MakeValueTexts() {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  ValueTexts texts{};
  for (std::size_t v = 0; v < texts.size(); ++v) texts[v] = {'0', 'x', kDigits[v >> 4], kDigits[v & 15], ',', ' '};
  return texts;
}

constexpr ValueTexts kValueTexts = MakeValueTexts();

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

void AppendRowBlock(std::span<const std::uint8_t> values, std::string& text) {
  // Longest case: every value with ", " and a line break after every 32nd.
  const std::size_t start = text.size();
  text.resize(start + values.size() * kValueText + (values.size() / kValuesPerLine + 1) * 2 + 2);
  char* out = text.data() + start;
  std::size_t onLine = 0;
  for (const std::uint8_t value : values) {
    std::memcpy(out, kValueTexts[value].data(), kValueText);
    out += kValueText;
    if (++onLine == kValuesPerLine) {
      // The 32nd value ends its line with a comma and no space.
      out[-1] = '\r';
      *out++ = '\n';
      onLine = 0;
    }
  }
  *out++ = '\r';
  *out++ = '\n';
  text.resize(static_cast<std::size_t>(out - text.data()));
}

}  // namespace dotsmith
