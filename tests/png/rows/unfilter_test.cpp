// Unfiltering, checked byte for byte against the filters' textbook
// definitions on random rows: every type, every pixel width, so that the
// vector paths (a pixel at a time) and the portable one agree.
#include "png/rows/unfilter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint8_t TextbookPaeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  if (pb <= pc) return static_cast<std::uint8_t>(b);
  return static_cast<std::uint8_t>(c);
}

Bytes TextbookUnfilter(std::uint8_t type, Bytes row, const Bytes& prior, std::size_t bpp) {
  for (std::size_t i = 0; i < row.size(); ++i) {
    const int a = i >= bpp ? row[i - bpp] : 0, b = prior[i], c = i >= bpp ? prior[i - bpp] : 0;
    int predicted = 0;
    if (type == 1) predicted = a;
    if (type == 2) predicted = b;
    if (type == 3) predicted = (a + b) / 2;
    if (type == 4) predicted = TextbookPaeth(a, b, c);
    row[i] = static_cast<std::uint8_t>(row[i] + predicted);
  }
  return row;
}

TEST(Unfilter, EveryTypeAndPixelWidthMatchesTheDefinition) {
  std::mt19937 random(12345);
  // Small values make ties in Paeth's distances common.
  const auto sample = [&random](bool small) {
    return static_cast<std::uint8_t>(small ? random() % 4 : random() % 256);
  };
  for (const std::size_t bpp : std::initializer_list<std::size_t>{1U, 2U, 3U, 4U, 6U, 8U}) {
    for (const std::size_t pixels : std::initializer_list<std::size_t>{1U, 2U, 5U, 37U}) {
      for (const bool small : {false, true}) {
        Bytes row(bpp * pixels), prior(bpp * pixels);
        for (auto& v : row) v = sample(small);
        for (auto& v : prior) v = sample(small);
        for (std::uint8_t type = 0; type <= 5; ++type) {
          Bytes unfiltered = row;
          dotsmith::png::Unfilter(type, unfiltered, prior, bpp);
          EXPECT_EQ(unfiltered, TextbookUnfilter(type, row, prior, bpp))
              << "type " << int{type} << ", " << bpp << " bytes a pixel, " << pixels << " pixels";
        }
      }
    }
  }
}

}  // namespace
