// Which decoded samples give a set bit, at every colour type and depth, and
// how gamma moves the black / not-black boundary.
#include <gtest/gtest.h>

#include <vector>

#include "png/pixels/row_reducer.h"
#include "png/stream/gamma.h"

namespace {

using dotsmith::png::GammaTable;
using dotsmith::png::ImageHeader;
using dotsmith::png::PaletteFlags;
using dotsmith::png::RowReducer;

// Reduces `row` of `width` pixels and returns the bits as a 0/1 string.
std::string Bits(std::uint8_t colourType, std::uint8_t depth, const std::vector<std::uint8_t>& row, std::uint32_t width,
                 const GammaTable& gamma = {}, const PaletteFlags& palette = {}) {
  ImageHeader header;
  header.width = width;
  header.height = 1;
  header.bitDepth = depth;
  header.colourType = colourType;
  const RowReducer reducer(header, gamma, palette);
  std::vector<std::uint8_t> bits((width + 7) / 8 + 1, 0xAA);
  reducer.Reduce(row, width, bits);
  std::string text;
  for (std::uint32_t x = 0; x < width; ++x) text += ((bits[x / 8] >> (7 - x % 8)) & 1) != 0 ? '1' : '0';
  // Unused low bits of the last byte are 0; the byte after it is untouched.
  if (width % 8 != 0) {
    EXPECT_EQ(bits[width / 8] & (0xFF >> (width % 8)), 0);
  }
  EXPECT_EQ(bits[(width + 7) / 8], 0xAA);
  return text;
}

struct ReduceCase {
  const char* what;
  std::uint8_t colourType;
  std::uint8_t depth;
  std::vector<std::uint8_t> row;
  std::uint32_t width;
  const char* bits;
};

TEST(ColourRules, EveryColourTypeAndDepthAtTheBoundary) {
  const ReduceCase cases[] = {
      {"grey 1", 0, 1, {0b10110000, 0b01000000}, 10, "1011000001"},
      {"grey 2: 0,3,0,3 and 1,2", 0, 2, {0b00110011, 0b01100000}, 6, "010111"},
      {"grey 4", 0, 4, {0x01, 0xF0, 0x00}, 5, "01100"},
      {"grey 8", 0, 8, {0, 1, 255, 0, 128}, 5, "01101"},
      {"grey 16: 255 clear, 256 set", 0, 16, {0x00, 0xFF, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF}, 4, "0101"},
      {"truecolour 8", 2, 8, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, 5, "01110"},
      {"truecolour 16: 255 clear, 256 set",
       2,
       16,
       {0, 255, 0, 255, 0, 255, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0},
       3,
       "011"},
      {"grey+alpha 8: alpha ignored", 4, 8, {0, 255, 1, 0, 0, 0}, 3, "010"},
      {"grey+alpha 16", 4, 16, {0, 255, 255, 255, 1, 0, 0, 0}, 2, "01"},
      {"truecolour+alpha 8: transparent white set, opaque black clear",
       6,
       8,
       {255, 255, 255, 0, 0, 0, 0, 255, 0, 0, 1, 0},
       3,
       "101"},
      {"truecolour+alpha 16", 6, 16, {0, 255, 0, 255, 0, 255, 255, 255, 0, 0, 0, 0, 1, 0, 0, 0}, 2, "01"},
  };
  for (const ReduceCase& c : cases) {
    EXPECT_EQ(Bits(c.colourType, c.depth, c.row, c.width), c.bits) << c.what;
  }
}

TEST(ColourRules, PaletteEntriesDecideWhateverTheirIndex) {
  // Entry 0 white, 1 black, 2 (0, 0, 1), 3 (0, 0, 0); entries 4 and above missing.
  const std::vector<std::uint8_t> entries{255, 255, 255, 0, 0, 0, 0, 0, 1, 0, 0, 0};
  const PaletteFlags palette = dotsmith::png::FlagsForPalette(entries, GammaTable());
  EXPECT_EQ(Bits(3, 1, {0b01000000}, 3, {}, palette), "101");
  EXPECT_EQ(Bits(3, 2, {0b00011011}, 4, {}, palette), "1010");
  EXPECT_EQ(Bits(3, 4, {0x01, 0x23, 0x45}, 6, {}, palette), "101000");
  EXPECT_EQ(Bits(3, 8, {0, 1, 2, 3, 4, 255}, 6, {}, palette), "101000");
  // 16-bit indices: the high byte selects the entry.
  EXPECT_EQ(Bits(3, 16, {0, 1, 1, 0, 2, 255, 0, 255}, 4, {}, palette), "1011");
  // Without a palette every index is black.
  EXPECT_EQ(Bits(3, 8, {0, 1, 2}, 3), "000");
}

// The highest 8-bit value that a gAMA value maps to 0 (0 when none does).
int HighestValueMappedToZero(std::uint32_t gamma) {
  const GammaTable table = GammaTable::ForGamma(gamma);
  int highest = 0;
  for (int v = 1; v < 256; ++v) {
    if (table[static_cast<std::uint8_t>(v)] == 0) highest = v;
  }
  return highest;
}

TEST(ColourRules, GammaTurnsAnUnbrokenRunOfLowValuesBlack) {
  struct Case {
    std::uint32_t gamma;
    int highestZero;
  };
  const Case cases[] = {{1, 254},   {10000, 64}, {35347, 2}, {35348, 1}, {40000, 1},
                        {40400, 1}, {40401, 0},  {45455, 0}, {100000, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(HighestValueMappedToZero(c.gamma), c.highestZero) << "g = " << c.gamma;
    const GammaTable table = GammaTable::ForGamma(c.gamma);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[255], 255);
    for (int v = 1; v <= c.highestZero; ++v) EXPECT_EQ(table[static_cast<std::uint8_t>(v)], 0) << v;
  }
}

TEST(ColourRules, GammaAppliesToSamplesAndPaletteEntries) {
  const GammaTable g40000 = GammaTable::ForGamma(40000);
  // Every channel value of 1 reads as 0: a pixel of 0s and 1s is clear.
  EXPECT_EQ(Bits(2, 8, {1, 1, 0, 0, 2, 0}, 2, g40000), "01");
  EXPECT_EQ(Bits(0, 8, {1, 2}, 2, g40000), "01");
  EXPECT_EQ(Bits(0, 16, {1, 255, 2, 0}, 2, g40000), "01");
  // g = 1 (also what a gAMA chunk of the wrong length counts as): only 255 stays set.
  const GammaTable g1 = GammaTable::ForGamma(1);
  EXPECT_EQ(Bits(2, 8, {254, 254, 254, 0, 0, 255}, 2, g1), "01");
  EXPECT_EQ(Bits(0, 2, {0b01101100}, 4, g1), "0010");
  // Palette entries under gamma.
  const std::vector<std::uint8_t> entries{1, 0, 0, 2, 0, 0};
  EXPECT_EQ(Bits(3, 8, {0, 1}, 2, {}, dotsmith::png::FlagsForPalette(entries, g40000)), "01");
}

}  // namespace
