// The picture placed on the output: each turn and mirror, the background
// around it by the alignment, and the whole chain sent twice by a source
// that starts again.
#include <gtest/gtest.h>

#include "dotpack/canvas_stage.h"
#include "dotpack/colour_chain.h"
#include "tests/dotpack/rgba_rows.h"

namespace {

using dotpack::Flip;
using dotpack::Rotation;
using dotpack_test::Grey;
using dotpack_test::Rgba;
using dotpack_test::RgbaPicture;
using dotpack_test::RgbaRows;

// Pixels told apart by their grey: 1 to 6.
RgbaPicture Numbered(std::uint32_t width, std::uint32_t height) {
  RgbaPicture picture(height, std::vector<Rgba>(width));
  for (std::uint32_t y = 0; y < height; ++y) {
    // Counts along the rows: at width 3, the first pixel of the second row is 1 + 1 * 3 + 0 = 4.
    for (std::uint32_t x = 0; x < width; ++x) picture[y][x] = Grey(static_cast<std::uint8_t>(1 + y * width + x));
  }
  return picture;
}

// The greys of each row, as text: "12 34".
std::string Greys(const RgbaPicture& picture) {
  std::string text;
  for (const auto& row : picture) {
    if (!text.empty()) text += ' ';
    // The first channel stands for the pixel, as the pictures are grey. 255 is the background
    // Placed fills with; other greys must stay below 10 to print as one digit.
    for (const Rgba& pixel : row) text += pixel[0] == 255 ? '.' : static_cast<char>('0' + pixel[0]);
  }
  return text;
}

RgbaPicture Placed(const RgbaPicture& picture, const dotpack::Geometry& geometry) {
  // Reads the width from the first row, so the picture needs at least one.
  const dotpack::Size size{static_cast<std::uint32_t>(picture[0].size()), static_cast<std::uint32_t>(picture.size())};
  RgbaRows out;
  dotpack::CanvasStage canvas(dotpack::Place(size, geometry), Grey(255), out);
  dotpack_test::Send(picture, canvas);
  // Must come before the rows are read: after a quarter turn the first output row starts with a
  // pixel of the last input row, so output cannot be complete until the input has ended.
  canvas.Finish();
  return out.rows;
}

// The order shows in the quarter turn with a horizontal flip: turning first gives "41 52 63",
// mirrored to "14 25 36". Mirroring first would give "63 52 41".
TEST(CanvasStage, TurnsClockwiseThenMirrors) {
  // 123
  // 456
  struct Case {
    Rotation rotation;
    Flip flip;
    std::string expected;
  };
  const std::vector<Case> cases{
      {Rotation::None, Flip::None, "123 456"},
      {Rotation::Quarter, Flip::None, "41 52 63"},
      {Rotation::Half, Flip::None, "654 321"},
      {Rotation::ThreeQuarters, Flip::None, "36 25 14"},
      {Rotation::None, Flip::Horizontal, "321 654"},
      {Rotation::None, Flip::Vertical, "456 123"},
      {Rotation::Quarter, Flip::Horizontal, "14 25 36"},
      {Rotation::Quarter, Flip::Vertical, "63 52 41"},
      {Rotation::Half, Flip::Horizontal, "456 123"},
      {Rotation::ThreeQuarters, Flip::Horizontal, "63 52 41"},
      {Rotation::ThreeQuarters, Flip::Vertical, "14 25 36"},
  };
  for (const Case& c : cases) {
    dotpack::Geometry geometry;
    geometry.rotation = c.rotation;
    geometry.flip = c.flip;
    EXPECT_EQ(Greys(Placed(Numbered(3, 2), geometry)), c.expected) << int(c.rotation) << " " << int(c.flip);
  }
}

TEST(CanvasStage, TheBackgroundLiesWhereTheAlignmentLeavesRoom) {
  struct Case {
    dotpack::Alignment align;
    Rotation rotation;
    std::string expected;
  };
  // Alignment applies to the turned picture: the quarter turn makes it 2 x 3, so right and top
  // leave three columns on its left and one row below.
  const std::vector<Case> cases{
      {{0, 0}, Rotation::None, "..... .123. .456. ....."},  {{-1, -1}, Rotation::None, "123.. 456.. ..... ....."},
      {{1, 1}, Rotation::None, "..... ..... ..123 ..456"},  {{1, -1}, Rotation::Quarter, "...41 ...52 ...63 ....."},
      {{-1, 1}, Rotation::Half, "..... ..... 654.. 321.."},
  };
  for (const Case& c : cases) {
    dotpack::Geometry geometry;
    geometry.size = dotpack::Size{5, 4};
    // Without scaling each grey arrives unchanged and still prints as its digit.
    geometry.fit = dotpack::Fit::None;
    geometry.align = c.align;
    geometry.rotation = c.rotation;
    EXPECT_EQ(Greys(Placed(Numbered(3, 2), geometry)), c.expected) << c.align.horizontal << "," << c.align.vertical;
  }
}

std::string Bits(const dotpack::BitCanvas& bits, std::uint32_t width) {
  std::string text;
  for (std::uint32_t y = 0; y < bits.Height(); ++y) {
    if (y != 0) text += ' ';
    // The leftmost pixel is the high bit: x = 0 shifts by 7, x = 7 by 0, and x = 8 starts the next
    // byte.
    for (std::uint32_t x = 0; x < width; ++x) text += (bits.RowAt(y)[x / 8] >> (7 - x % 8)) & 1U ? '#' : '.';
  }
  return text;
}

TEST(ColourChain, StartingAgainForgetsEverythingSentBefore) {
  dotpack::PixelRule rule;
  // Error diffusion gives the chain state that could leak from the first picture into the second.
  rule.dither = dotpack::Dither::FloydSteinberg;
  dotpack::Geometry geometry;
  geometry.size = dotpack::Size{4, 2};
  geometry.rotation = Rotation::Quarter;
  // The source is 2 x 4 and the output size 4 x 2 is meant after the turn, so the picture fills it
  // exactly.
  const dotpack::Placement placement = dotpack::Place({2, 4}, geometry);
  dotpack::ColourChain chain(rule, geometry, placement, {2, 4});
  EXPECT_TRUE(chain.CanStartAgain());
  // Half the rows of a white picture with transparency, then the whole of an opaque one.
  dotpack_test::Send(RgbaPicture(2, std::vector<Rgba>(2, Grey(255, 0))), chain);
  chain.StartAgain();
  // Pure black and white leave no rounding error of their own, so a wrong bit would point to
  // something left from before. Turned clockwise, the left column read from the bottom gives
  // "..##", the right one "#...".
  const RgbaPicture art{{Grey(255), Grey(0)}, {Grey(255), Grey(0)}, {Grey(0), Grey(0)}, {Grey(0), Grey(255)}};
  dotpack_test::Send(art, chain);
  EXPECT_EQ(Bits(chain.Finish(), 4), "..## #...");
  EXPECT_FALSE(chain.SawTransparency());
}

TEST(ColourChain, SeesOneTranslucentPixelWhereverItIs) {
  // Rows of odd and even widths, read two pixels at a time: the pixel may be
  // the first or second of a pair, or the last one left over.
  for (const std::uint32_t width : {1U, 2U, 3U, 4U, 7U}) {
    // The last round, at == width, places no translucent pixel and checks that an opaque picture
    // is not reported.
    for (std::uint32_t at = 0; at <= width; ++at) {
      RgbaPicture picture(2, std::vector<Rgba>(width, Grey(200)));
      // Alpha 254 is the smallest step away from opaque, and it sits in the second row, after a
      // fully opaque one.
      if (at < width) picture[1][at] = Grey(200, 254);
      dotpack::PixelRule rule;
      rule.threshold = 128;
      const dotpack::Geometry geometry;
      dotpack::ColourChain chain(rule, geometry, dotpack::Place({width, 2}, geometry), {width, 2});
      dotpack_test::Send(picture, chain);
      (void)chain.Finish();
      EXPECT_EQ(chain.SawTransparency(), at < width) << "width " << width << ", translucent at " << at;
    }
  }
}

TEST(ColourChain, AMaskIsResampledAsCoverageWithTheBackgroundAsOpacity) {
  // 8 x 2 of opacity; at 4 x 1 each output pixel is the mean of a 2 x 2 block: 255, 160, 64, 0.
  const std::vector<std::uint8_t> top{255, 255, 255, 0, 0, 0, 0, 0};
  const std::vector<std::uint8_t> bottom{255, 255, 128, 255, 0, 255, 0, 0};
  RgbaPicture picture(2);
  for (std::size_t x = 0; x < top.size(); ++x) {
    // The colour is black throughout, so a set pixel inside the picture can come only from its
    // opacity.
    picture[0].push_back(Grey(0, top[x]));
    picture[1].push_back(Grey(0, bottom[x]));
  }
  struct Case {
    std::uint32_t width;  // of the output, one row high: 6 pads a pixel each side
    dotpack::Background background;
    int level;
    std::string expected;
  };
  // The third block averages 255 / 4 = 63.75 and must round to 64 to pass level 64. At width 6 the
  // padding counts as opacity 255 for white and 0 for black, so white sets both ends.
  const std::vector<Case> cases{
      {4, dotpack::Background::Black, 128, "##.."},   {4, dotpack::Background::Black, 192, "#..."},
      {4, dotpack::Background::Black, 64, "###."},    {6, dotpack::Background::Black, 128, ".##..."},
      {6, dotpack::Background::White, 128, "###..#"},
  };
  for (const Case& c : cases) {
    dotpack::PixelRule rule;
    rule.alphaOver = dotpack::AlphaOver::Mask;
    rule.maskLevel = c.level;
    dotpack::Geometry geometry;
    geometry.size = dotpack::Size{c.width, 1};
    geometry.background = c.background;
    dotpack::ColourChain chain(rule, geometry, dotpack::Place({8, 2}, geometry), {8, 2});
    dotpack_test::Send(picture, chain);
    EXPECT_EQ(Bits(chain.Finish(), c.width), c.expected) << c.width << " " << c.level;
    // The picture has transparent pixels in each case, and the mask must not hide them from the
    // report.
    EXPECT_TRUE(chain.SawTransparency());
  }
}

}  // namespace
