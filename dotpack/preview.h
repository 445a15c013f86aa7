// The bitmap drawn on a terminal: one character cell for two rows, a set
// pixel shown in the text colour, by the Unicode half blocks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "picture/rows.h"

namespace dotpack {

// The cell for a pixel pair: bit 1 the upper pixel, bit 0 the lower one.
template <class Char>
void AppendCell(std::basic_string<Char>& line, unsigned cell) {
  static constexpr char32_t kCells[4] = {U' ', U'\u2584', U'\u2580', U'\u2588'};
  const char32_t c = kCells[cell & 3U];
  if constexpr (sizeof(Char) == 1) {
    // UTF-8: the three blocks are three bytes each.
    if (c < 0x80) {
      line.push_back(static_cast<Char>(c));
    } else {
      line.push_back(static_cast<Char>(0xE0U | (c >> 12)));
      line.push_back(static_cast<Char>(0x80U | ((c >> 6) & 0x3FU)));
      line.push_back(static_cast<Char>(0x80U | (c & 0x3FU)));
    }
  } else {
    line.push_back(static_cast<Char>(c));  // UTF-16: one code unit each
  }
}

template <class Char>
class PreviewStage final : public BitRowSink {
public:
  using Line = std::basic_string<Char>;

  PreviewStage(std::uint32_t width, std::function<void(const Line&)> writeLine)
      : width_(width), writeLine_(std::move(writeLine)), upper_(BitStride(width)) {}

  void Row(std::span<const std::uint8_t> bits) override {
    if (!haveUpper_) {
      std::copy(bits.begin(), bits.end(), upper_.begin());
      haveUpper_ = true;
      return;
    }
    Emit(bits);
  }

  // Draws a last row that has no partner below it.
  void Finish() {
    if (haveUpper_) Emit({});
  }

private:
  static unsigned Bit(std::span<const std::uint8_t> bits, std::uint32_t x) {
    return bits.empty() ? 0U : (bits[x / 8] >> (7 - x % 8)) & 1U;
  }

  void Emit(std::span<const std::uint8_t> lower) {
    line_.clear();
    for (std::uint32_t x = 0; x < width_; ++x) AppendCell(line_, (Bit(upper_, x) << 1) | Bit(lower, x));
    writeLine_(line_);
    haveUpper_ = false;
  }

  std::uint32_t width_;
  std::function<void(const Line&)> writeLine_;
  std::vector<std::uint8_t> upper_;
  bool haveUpper_ = false;
  Line line_;
};

}  // namespace dotpack
