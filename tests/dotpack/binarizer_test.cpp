// Pixel rules on synthetic RGBA rows: the luma threshold at its boundary,
// compositing over a background, and dithering that keeps the grey level.
#include <gtest/gtest.h>

#include "dotpack/binarizer.h"
#include "tests/dotpack/row_collector.h"

namespace {

using dotpack_test::BitRows;
using dotpack_test::Bytes;
using dotpack_test::Uniform;

// Runs small made-up pictures through a binarizer and checks which bits come out set. A pixel rule
// is built first, then one binarizer takes the rows from the top and leaves packed rows in a
// collector, which the tests read by pixel or by byte. The dithering tests mostly send a flat grey
// and count the set pixels. Each run has its own rule, binarizer and collector, so no state passes
// between cases.
dotpack::PixelRule Rule(std::optional<int> threshold, dotpack::Dither dither = dotpack::Dither::None,
                        dotpack::AlphaOver alphaOver = dotpack::AlphaOver::Ignored) {
  dotpack::PixelRule rule;
  rule.threshold = threshold;
  rule.dither = dither;
  rule.alphaOver = alphaOver;
  return rule;
}

dotpack::PixelRule Dithered(dotpack::Dither dither) {
  return Rule(std::nullopt, dither);
}

BitRows Binarize(const dotpack::PixelRule& rule, std::uint32_t width, const std::vector<Bytes>& rows) {
  BitRows out;
  // One binarizer takes all the rows, because error diffusion carries error from one row into the
  // next. The collector is declared first so that it outlives the binarizer writing to it.
  const auto binarizer = dotpack::MakeBinarizer(rule, width, out);
  for (const Bytes& row : rows) binarizer->Row(row);
  return out;
}

BitRows RunUniform(const dotpack::PixelRule& rule, std::uint32_t width, std::uint32_t height, std::uint8_t grey) {
  // With equal channels the luma is the grey itself, as the three weights add up to 1.
  return Binarize(rule, width, std::vector<Bytes>(height, Uniform(width, grey, grey, grey)));
}

std::size_t CountSet(const BitRows& rows, std::uint32_t width) {
  std::size_t count = 0;
  for (std::uint32_t y = 0; y < rows.rows.size(); ++y) {
    for (std::uint32_t x = 0; x < width; ++x) count += rows.At(x, y) ? 1U : 0U;
  }
  return count;
}

TEST(Binarizer, ThresholdComparesTheLumaAtItsBoundary) {
  // Luma 0.299 R + 0.587 G + 0.114 B: pure red is 76.245, so it passes 76 and fails 77.
  const std::vector<std::tuple<std::array<std::uint8_t, 3>, int, bool>> cases{
      {{255, 0, 0}, 76, true},      {{255, 0, 0}, 77, false},      {{0, 255, 0}, 149, true},
      {{0, 255, 0}, 150, false},    {{0, 0, 255}, 29, true},       {{0, 0, 255}, 30, false},
      {{100, 100, 100}, 100, true}, {{100, 100, 100}, 101, false}, {{0, 0, 0}, 0, true},
      {{255, 255, 255}, 255, true},
  };
  // Green catches rounding: its luma is 149.685, which rounded to 150 would wrongly pass 150. Grey
  // 100 at 100 shows that equality sets the pixel.
  for (const auto& [rgb, threshold, set] : cases) {
    SCOPED_TRACE(::testing::Message() << int(rgb[0]) << "," << int(rgb[1]) << "," << int(rgb[2]) << " at "
                                      << threshold);
    const auto out = Binarize(Rule(threshold), 1, {Uniform(1, rgb[0], rgb[1], rgb[2])});
    EXPECT_EQ(out.At(0, 0), set);
  }
}

TEST(Binarizer, AlphaOverABackgroundBeforeTheRule) {
  using dotpack::AlphaOver;
  // White at alpha 0, 1 and 255; black at alpha 0; mid grey half covered.
  const Bytes row{255, 255, 255, 0, 255, 255, 255, 1, 255, 255, 255, 255, 0, 0, 0, 0, 128, 128, 128, 128};
  struct Case {
    AlphaOver background;
    std::optional<int> threshold;
    std::vector<bool> set;
  };
  // With neither threshold nor dither, whatever is not black is set: white at alpha 1 over black
  // has luma 1 and is set, at alpha 0 it becomes black and stays clear.
  const std::vector<Case> cases{
      {AlphaOver::Ignored, std::nullopt, {true, true, true, false, true}},
      {AlphaOver::Black, std::nullopt, {false, true, true, false, true}},
      {AlphaOver::White, std::nullopt, {true, true, true, true, true}},
      // Grey 128 at alpha 128 is 191.25 over white and 64.25 over black.
      {AlphaOver::White, 191, {true, true, true, true, true}},
      {AlphaOver::White, 192, {true, true, true, true, false}},
      {AlphaOver::Black, 64, {false, false, true, false, true}},
      {AlphaOver::Black, 65, {false, false, true, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.background) << " " << c.threshold.value_or(-1));
    const auto out = Binarize(Rule(c.threshold, dotpack::Dither::None, c.background), 5, {row});
    for (std::uint32_t x = 0; x < 5; ++x) EXPECT_EQ(out.At(x, 0), c.set[x]) << x;
  }
}

TEST(Binarizer, AMaskSetsWhereTheOpacityReachesItsLevelWhateverTheColour) {
  // Black transparent, black at 127 and 128, white at 200, white transparent.
  const Bytes row{0, 0, 0, 0, 0, 0, 0, 127, 0, 0, 0, 128, 255, 255, 255, 200, 255, 255, 255, 0};
  // Level 128 clears opacity 127 and sets 128 although both pixels are black; level 0 sets even
  // the transparent ones.
  for (const auto& [level, set] :
       std::vector<std::pair<int, std::vector<bool>>>{{128, {false, false, true, true, false}},
                                                      {200, {false, false, false, true, false}},
                                                      {0, {true, true, true, true, true}}}) {
    auto rule = Rule(std::nullopt, dotpack::Dither::None, dotpack::AlphaOver::Mask);
    rule.maskLevel = level;
    const auto out = Binarize(rule, 5, {row});
    for (std::uint32_t x = 0; x < 5; ++x) EXPECT_EQ(out.At(x, 0), set[x]) << level << " " << x;
  }
  // Dithered, a soft shadow's opacity becomes the density of its dots.
  const auto dithered = Rule(std::nullopt, dotpack::Dither::FloydSteinberg, dotpack::AlphaOver::Mask);
  // White at opacity 64 must set about 0.251 of the dots, some 1028 of 4096. Dithering the colour
  // instead would set them all.
  const auto out = Binarize(dithered, 64, std::vector<Bytes>(64, Uniform(64, 255, 255, 255, 64)));
  EXPECT_NEAR(static_cast<double>(CountSet(out, 64)) / (64 * 64), 64 / 255.0, 0.02);
}

TEST(Binarizer, RowsKeepTheirUnusedBitsClear) {
  const auto out = RunUniform(Rule(0), 13, 2, 255);
  // 13 pixels fill one byte and the top five bits of the next, 11111000 or 0xF8.
  for (const Bytes& row : out.rows) EXPECT_EQ(row, (Bytes{0xFF, 0xF8}));
}

double Density(dotpack::Dither dither, int grey) {
  // A multiple of 8, so the 8 x 8 ordered matrix fits a whole number of times and no cell weighs
  // more than another.
  constexpr std::uint32_t kSide = 64;
  const auto out = RunUniform(Dithered(dither), kSide, kSide, static_cast<std::uint8_t>(grey));
  return static_cast<double>(CountSet(out, kSide)) / (kSide * kSide);
}

TEST(Binarizer, DitheringKeepsTheGreyLevel) {
  using dotpack::Dither;
  for (const Dither dither : {Dither::FloydSteinberg, Dither::Ordered}) {
    for (const int grey : {0, 1, 32, 64, 128, 192, 250, 255}) {
      // The tolerance covers the 64 steps of the ordered matrix: grey 250 sets 63 of 64 cells,
      // 0.984 against 0.980.
      EXPECT_NEAR(Density(dither, grey), grey / 255.0, 0.02) << int(dither) << " grey " << grey;
    }
  }
  // Atkinson passes on only three quarters of each error: shadows and
  // highlights clip, the middle stays, and lighter is never darker.
  EXPECT_NEAR(Density(Dither::Atkinson, 128), 0.5, 0.02);
  double last = 0;
  for (const int grey : {0, 32, 64, 96, 128, 160, 192, 224, 255}) {
    const double density = Density(Dither::Atkinson, grey);
    // Equal densities are allowed, since neighbouring greys may both clip to the same end.
    EXPECT_GE(density, last) << grey;
    last = density;
  }
  EXPECT_EQ(Density(Dither::Atkinson, 0), 0.0);
  EXPECT_EQ(Density(Dither::Atkinson, 255), 1.0);
}

TEST(Binarizer, DitheringSpreadsInsteadOfBanding) {
  // Mid grey dithered by Floyd-Steinberg or the Bayer matrix is a checkerboard.
  for (const auto dither : {dotpack::Dither::FloydSteinberg, dotpack::Dither::Ordered}) {
    const auto out = RunUniform(Dithered(dither), 16, 16, 128);
    std::size_t agreeing = 0;
    for (std::uint32_t y = 0; y < 16; ++y) {
      for (std::uint32_t x = 0; x + 1 < 16; ++x) agreeing += out.At(x, y) == out.At(x + 1, y) ? 1U : 0U;
    }
    // There are 16 x 15 = 240 side-by-side pairs and fewer than 60 may match. A checkerboard has
    // none; solid horizontal bands would match in all 240.
    EXPECT_LT(agreeing, 16U * 15U / 4) << int(dither);
  }
}

TEST(Binarizer, TheThresholdMovesTheDitheredLevel) {
  for (const auto dither : {dotpack::Dither::FloydSteinberg, dotpack::Dither::Ordered}) {
    const std::size_t middle = CountSet(RunUniform(Dithered(dither), 32, 32, 128), 32);
    // A higher threshold is harder to reach, so fewer pixels are set; just the direction is
    // checked, not the amount.
    const std::size_t darker = CountSet(RunUniform(Rule(192, dither), 32, 32, 128), 32);
    const std::size_t lighter = CountSet(RunUniform(Rule(64, dither), 32, 32, 128), 32);
    EXPECT_LT(darker, middle) << int(dither);
    EXPECT_GT(lighter, middle) << int(dither);
  }
}

TEST(Binarizer, OrderedDitherUsesEachBayerLevelOnce) {
  // Grey v sets the cells whose level 4 m + 2 it reaches: (v + 2) / 4 of 64.
  for (const int grey : {2, 5, 6, 100, 129, 254}) {
    const auto out = RunUniform(Dithered(dotpack::Dither::Ordered), 8, 8, static_cast<std::uint8_t>(grey));
    // The 8 x 8 picture meets each matrix cell once. Grey 5 gives 7 / 4 = 1 cell, grey 6 gives 2,
    // and 254 gives all 64.
    EXPECT_EQ(CountSet(out, 8), static_cast<std::size_t>((grey + 2) / 4)) << grey;
  }
}

TEST(Binarizer, NarrowAndShortImagesGetEveryRowAndNothingBeyond) {
  // Error diffusion reaches past the edges; the rows it hands on stay whole.
  for (const auto dither : {dotpack::Dither::FloydSteinberg, dotpack::Dither::Atkinson, dotpack::Dither::Ordered}) {
    for (const std::uint32_t width : {1U, 2U, 9U}) {
      const auto out = RunUniform(Dithered(dither), width, 3, 200);
      ASSERT_EQ(out.rows.size(), 3U);
      for (const Bytes& row : out.rows) {
        // Checked with ASSERT because back() below needs a row that is not empty.
        ASSERT_EQ(row.size(), dotpack::BitStride(width));
        // The mask covers the padding: width 9 uses one bit of its last byte, and 0xFF >> 1 = 0x7F
        // selects the other seven. A multiple of 8 would shift by 8 and leave nothing to check.
        EXPECT_EQ(row.back() & (0xFFU >> (width % 8 == 0 ? 8 : width % 8)), 0U) << width;
      }
    }
  }
}

}  // namespace
