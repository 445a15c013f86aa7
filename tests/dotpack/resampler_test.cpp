// Scaling by area in linear light: whole factors repeat pixels exactly,
// fractions of pixels weigh by what they cover, light adds up, opacity is
// coverage, and rows come out as soon as their source rows are in.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "dotpack/linear_light.h"
#include "dotpack/resampler.h"
#include "tests/dotpack/rgba_rows.h"

namespace {

using dotpack::AxisScale;
using dotpack_test::Grey;
using dotpack_test::Rgba;
using dotpack_test::RgbaPicture;
using dotpack_test::RgbaRows;

RgbaPicture RandomPicture(std::uint32_t width, std::uint32_t height, unsigned seed) {
  std::minstd_rand random(seed);
  RgbaPicture picture(height, std::vector<Rgba>(width));
  for (auto& row : picture) {
    for (Rgba& pixel : row) {
      for (auto& channel : pixel) channel = static_cast<std::uint8_t>(random());
    }
  }
  return picture;
}

AxisScale Whole(std::uint32_t source, std::uint64_t scaled) {
  return {source, scaled, {0, static_cast<std::uint32_t>(scaled)}};
}

RgbaPicture Resample(const RgbaPicture& picture, AxisScale x, AxisScale y) {
  RgbaRows out;
  const auto resampler = dotpack::MakeResampler(x, y, out);
  dotpack_test::Send(picture, *resampler);
  return out.rows;
}

TEST(LinearLight, EveryValueComesBackAndTheScaleIsSrgb) {
  for (unsigned v = 0; v < 256; ++v) {
    EXPECT_EQ(dotpack::FromLinear(dotpack::ToLinear(static_cast<std::uint8_t>(v))), v);
  }
  // Half the light of white is 188 in sRGB (0.7354 of 255), not 128.
  EXPECT_EQ(dotpack::FromLinear(0.5), 188);
  EXPECT_NEAR(dotpack::ToLinear(128), 0.2159, 1e-4);
  EXPECT_EQ(dotpack::FromLinear(-1.0), 0);
  EXPECT_EQ(dotpack::FromLinear(2.0), 255);
}

TEST(Resampler, WholeFactorsRepeatEveryPixelExactly) {
  const RgbaPicture art = RandomPicture(7, 5, 1);
  for (const auto& [fx, fy] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{2, 2}, {3, 3}, {2, 3}, {1, 4}}) {
    SCOPED_TRACE(::testing::Message() << fx << " x " << fy);
    const RgbaPicture big = Resample(art, Whole(7, 7 * fx), Whole(5, 5 * fy));
    ASSERT_EQ(big.size(), 5 * fy);
    for (std::uint32_t y = 0; y < big.size(); ++y) {
      ASSERT_EQ(big[y].size(), 7 * fx);
      for (std::uint32_t x = 0; x < big[y].size(); ++x) EXPECT_EQ(big[y][x], art[y / fy][x / fx]) << x << "," << y;
    }
  }
}

TEST(Resampler, FractionsOfPixelsWeighByTheAreaTheyCover) {
  // Opacity is linear: three pixels to two gives each output two thirds of
  // one and a third of the middle one.
  struct Case {
    std::vector<std::uint8_t> alpha;
    std::uint64_t scaled;
    std::vector<std::uint8_t> expected;
  };
  const std::vector<Case> cases{
      {{0, 255, 0}, 2, {85, 85}},       {{255, 0, 0}, 2, {170, 0}},
      {{0, 255}, 3, {0, 128, 255}},  // enlarged: the middle pixel straddles both
      {{0, 255, 255, 0}, 1, {128}},     {{60, 90, 120, 150, 180, 210}, 2, {90, 180}},
      {{255, 0, 0, 0, 0}, 2, {102, 0}},  // 2.5 pixels each: the first is two fifths opaque
  };
  for (const Case& c : cases) {
    RgbaPicture row(1);
    for (const auto a : c.alpha) row[0].push_back(Grey(0, a));
    const auto out = Resample(row, Whole(static_cast<std::uint32_t>(c.alpha.size()), c.scaled), Whole(1, 1));
    ASSERT_EQ(out.size(), 1U);
    std::vector<std::uint8_t> alpha;
    for (const Rgba& pixel : out[0]) alpha.push_back(pixel[3]);
    EXPECT_EQ(alpha, c.expected) << ::testing::PrintToString(c.alpha);
  }
}

TEST(Resampler, ThinLinesKeepTheirLightWhenShrunk) {
  // A one-pixel white line in three is a third of the light: 156 in sRGB,
  // above mid grey; averaging the stored values would give 85, below it.
  RgbaPicture picture(6, std::vector<Rgba>(6, Grey(0)));
  for (std::uint32_t i = 0; i < 6; ++i) picture[1][i] = Grey(255);  // a row
  const auto out = Resample(picture, Whole(6, 2), Whole(6, 2));
  ASSERT_EQ(out.size(), 2U);
  EXPECT_EQ(out[0][0], Grey(156));
  EXPECT_EQ(out[0][1], Grey(156));
  EXPECT_EQ(out[1][0], Grey(0));
  // A picture of one grey stays that grey at every size.
  const RgbaPicture flat(9, std::vector<Rgba>(11, Rgba{17, 128, 230, 77}));
  for (const auto& [w, h] : std::vector<std::pair<std::uint64_t, std::uint64_t>>{{4, 3}, {5, 7}, {23, 2}, {1, 1}}) {
    for (const auto& row : Resample(flat, Whole(11, w), Whole(9, h))) {
      for (const Rgba& pixel : row) EXPECT_EQ(pixel, (Rgba{17, 128, 230, 77})) << w << "x" << h;
    }
  }
}

TEST(Resampler, AWindowIsThatPartOfTheWholeScaledPicture) {
  const RgbaPicture picture = RandomPicture(13, 11, 2);
  for (const auto& [w, h] : std::vector<std::pair<std::uint64_t, std::uint64_t>>{{5, 4}, {29, 17}, {13, 11}}) {
    const auto whole = Resample(picture, Whole(13, w), Whole(11, h));
    const AxisScale x{13, w, {1, static_cast<std::uint32_t>(w - 2)}};
    const AxisScale y{11, h, {2, static_cast<std::uint32_t>(h - 3)}};
    const auto part = Resample(picture, x, y);
    ASSERT_EQ(part.size(), h - 3);
    for (std::size_t row = 0; row < part.size(); ++row) {
      EXPECT_EQ(part[row], std::vector<Rgba>(whole[row + 2].begin() + 1, whole[row + 2].end() - 1)) << w << "x" << h;
    }
  }
}

// Counts the rows handed on while the source rows come in.
struct Counting final : dotpack::RgbaRowSink {
  void Row(std::span<const std::uint8_t>) override { ++rows; }
  std::size_t rows = 0;
};

TEST(Resampler, RowsComeOutAsSoonAsTheirSourceRowsAreIn) {
  struct Case {
    std::uint32_t source;
    std::uint64_t scaled;
    std::vector<std::size_t> outAfterEachRow;
  };
  const std::vector<Case> cases{
      {6, 2, {0, 0, 1, 1, 1, 2}},
      {4, 6, {1, 3, 4, 6}},  // 1.5 a row: every other output row spans two source rows
      {5, 5, {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    Counting out;
    const auto resampler = dotpack::MakeResampler(Whole(3, 2), Whole(c.source, c.scaled), out);
    std::vector<std::size_t> counts;
    const std::vector<std::uint8_t> row(12, 0);
    for (std::uint32_t y = 0; y < c.source; ++y) {
      resampler->Row(row);
      counts.push_back(out.rows);
    }
    EXPECT_EQ(counts, c.outAfterEachRow) << c.source << " to " << c.scaled;
  }
}

}  // namespace
