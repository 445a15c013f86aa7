#include "dotsmith/text/c_array_text.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstring>
#include <limits>
#include <new>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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

#if defined(__x86_64__) || defined(__i386__)
// Eight values take 48 bytes of text, three 16-byte stores. For each byte
// of them: which of the eight values' hex digits goes there (0x80: none),
// and the text around the digits.
constexpr std::size_t kWideValues = 8;
constexpr std::size_t kWideText = kWideValues * kValueText;

constexpr std::array<char, kWideText> MakeDigitPlaces() {
  std::array<char, kWideText> places{};
  for (std::size_t i = 0; i < kWideText; ++i) {
    const std::size_t value = i / kValueText;
    const std::size_t place = i % kValueText;
    places[i] = place == 2 || place == 3 ? static_cast<char>(2 * value + place - 2) : static_cast<char>(0x80);
  }
  return places;
}

constexpr std::array<char, kWideText> MakeFrames() {
  std::array<char, kWideText> frames{};
  for (std::size_t i = 0; i < kWideText; ++i) frames[i] = "0x\0\0, "[i % kValueText];
  return frames;
}

constexpr std::array<char, kWideText> kDigitPlaces = MakeDigitPlaces();
constexpr std::array<char, kWideText> kFrames = MakeFrames();

// The same texts, eight values at a time: their nibbles are looked up as
// hex digits and shuffled into their places in the frame.
__attribute__((target("ssse3"))) std::size_t PutValuesWide(std::span<const std::uint8_t> values, std::span<char> text,
                                                           std::size_t at) noexcept {
  const __m128i digits = _mm_loadu_si128(reinterpret_cast<const __m128i*>("0123456789ABCDEF"));
  const __m128i nibble = _mm_set1_epi8(0x0F);
  for (; values.size() >= kWideValues; values = values.subspan(kWideValues)) {
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(values.data()));
    const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble);
    const __m128i low = _mm_and_si128(bytes, nibble);
    // Digit pairs in the order of the text: high, low, high, low, ...
    const __m128i hex = _mm_shuffle_epi8(digits, _mm_unpacklo_epi8(high, low));
    for (std::size_t i = 0; i < kWideText; i += sizeof(__m128i)) {
      const __m128i places = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kDigitPlaces.data() + i));
      const __m128i frame = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kFrames.data() + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(text.data() + at + i),
                       _mm_or_si128(_mm_shuffle_epi8(hex, places), frame));
    }
    at += kWideText;
  }
  return PutValues(values, text, at);
}

std::size_t PutLineValues(std::span<const std::uint8_t> values, std::span<char> text, std::size_t at) noexcept {
  static const bool wide = __builtin_cpu_supports("ssse3") != 0;
  return wide ? PutValuesWide(values, text, at) : PutValues(values, text, at);
}
#else
std::size_t PutLineValues(std::span<const std::uint8_t> values, std::span<char> text, std::size_t at) noexcept {
  return PutValues(values, text, at);
}
#endif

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
    at = PutLineValues(values.first(kValuesPerLine), text, at);
    // The 32nd value ends its line with a comma and no space.
    text[at - 1] = '\r';
    text[at++] = '\n';
  }
  at = PutLineValues(values, text, at);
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
