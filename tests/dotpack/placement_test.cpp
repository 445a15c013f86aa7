// Where a picture lands: each fit's scaled size, the alignment's padding and
// cropping in whole pixels, turning by a quarter, and how far a source may shrink.
#include <gtest/gtest.h>

#include "dotpack/placement.h"
#include "picture/picture_failure.h"

namespace {

using dotpack::AxisPlacement;
using dotpack::Fit;
using dotpack::Geometry;
using dotpack::Rotation;
using dotpack::Size;
using dotpack::Span;

// Leaving out the last two arguments gives a centred picture that is not turned: a 100 x 100
// source contained in 128 x 64 then gets 32 columns of padding before it. A Geometry built without
// this helper has no size, and the cases use that to place a picture at its own dimensions.
Geometry Fitted(Size size, Fit fit, dotpack::Alignment align = {}, Rotation rotation = Rotation::None) {
  Geometry geometry;
  geometry.size = size;
  geometry.fit = fit;
  geometry.align = align;
  geometry.rotation = rotation;
  return geometry;
}

TEST(Placement, FitsAlignsAndTurns) {
  struct Case {
    const char* what;
    Size source;
    Geometry geometry;
    AxisPlacement x;  // canvas, scaled, before, visible {first, count}
    AxisPlacement y;
  };
  // Only the rotation is set, so this case checks the swap of the axes apart from any scaling: 512
  // x 256 has to come out 256 wide and 512 high.
  Geometry turned;
  turned.rotation = Rotation::Quarter;
  // Each axis is worked out by hand. Containing 3 x 2 in 128 x 64 scales by 32 to 96 x 64, leaving
  // 32 spare columns, 16 of them before. Covering with 100 x 100 scales to 128 x 128, so of 128
  // rows the 64 from row 32 on are visible. A 1000 x 1 line would be 0.128 rows high and is held
  // at one, with 31 of the 63 spare rows above it.
  const std::vector<Case> cases{
      {"no size: as it is", {37, 11}, {}, {37, 37, 0, {0, 37}}, {11, 11, 0, {0, 11}}},
      {"no size, turned", {512, 256}, turned, {256, 256, 0, {0, 256}}, {512, 512, 0, {0, 512}}},
      {"contain, same aspect",
       {512, 256},
       Fitted({128, 64}, Fit::Contain),
       {128, 128, 0, {0, 128}},
       {64, 64, 0, {0, 64}}},
      {"contain, square: padded left and right",
       {100, 100},
       Fitted({128, 64}, Fit::Contain),
       {128, 64, 32, {0, 64}},
       {64, 64, 0, {0, 64}}},
      {"contain, to the left",
       {100, 100},
       Fitted({128, 64}, Fit::Contain, {-1, 0}),
       {128, 64, 0, {0, 64}},
       {64, 64, 0, {0, 64}}},
      {"contain, to the right",
       {100, 100},
       Fitted({128, 64}, Fit::Contain, {1, 1}),
       {128, 64, 64, {0, 64}},
       {64, 64, 0, {0, 64}}},
      {"contain, rounded to the nearest",
       {3, 2},
       Fitted({128, 64}, Fit::Contain),
       {128, 96, 16, {0, 96}},
       {64, 64, 0, {0, 64}}},
      {"contain, a line keeps one pixel",
       {1000, 1},
       Fitted({128, 64}, Fit::Contain),
       {128, 128, 0, {0, 128}},
       {64, 1, 31, {0, 1}}},
      {"cover, square: cropped top and bottom",
       {100, 100},
       Fitted({128, 64}, Fit::Cover),
       {128, 128, 0, {0, 128}},
       {64, 128, 0, {32, 64}}},
      {"cover, the top kept",
       {100, 100},
       Fitted({128, 64}, Fit::Cover, {0, -1}),
       {128, 128, 0, {0, 128}},
       {64, 128, 0, {0, 64}}},
      {"cover, the bottom kept",
       {100, 100},
       Fitted({128, 64}, Fit::Cover, {0, 1}),
       {128, 128, 0, {0, 128}},
       {64, 128, 0, {64, 64}}},
      {"stretch", {3, 5}, Fitted({128, 64}, Fit::Stretch), {128, 128, 0, {0, 128}}, {64, 64, 0, {0, 64}}},
      {"none: cropped across, padded down",
       {200, 10},
       Fitted({128, 64}, Fit::None),
       {128, 200, 0, {36, 128}},
       {64, 10, 27, {0, 10}}},
      // Centred, the odd pixel of padding or of cropping falls after the picture.
      {"none, odd room", {3, 9}, Fitted({6, 6}, Fit::None), {6, 3, 1, {0, 3}}, {6, 9, 0, {1, 6}}},
      {"contain, turned first",
       {512, 256},
       Fitted({64, 128}, Fit::Contain, {}, Rotation::Quarter),
       {64, 64, 0, {0, 64}},
       {128, 128, 0, {0, 128}}},
      {"contain, half turned keeps the axes",
       {512, 256},
       Fitted({64, 128}, Fit::Contain, {}, Rotation::Half),
       {64, 64, 0, {0, 64}},
       {128, 32, 48, {0, 32}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto placement = dotpack::Place(c.source, c.geometry);
    EXPECT_EQ(placement.x, c.x);
    EXPECT_EQ(placement.y, c.y);
    // The output is the whole canvas, padding included, and not the scaled picture: a square
    // contained in 128 x 64 is 64 columns wide but still yields 128 x 64.
    EXPECT_EQ(placement.Output(), (Size{c.x.canvas, c.y.canvas}));
  }
}

TEST(Placement, ASourceMayShrinkToTheScaledPictureInItsOwnOrientation) {
  struct Case {
    Size source;
    Geometry geometry;
    Size limit;
  };
  // The limit is given in the source's axes, before turning. Covering 128 x 64 with 512 x 256
  // turned by a quarter means scaling 256 x 512 by a half to 128 x 256, which is 256 x 128 when
  // turned back. The rows that cropping will drop count towards it.
  const std::vector<Case> cases{
      {{512, 256}, Fitted({128, 64}, Fit::Contain), {128, 64}},
      {{512, 256}, Fitted({64, 128}, Fit::Contain, {}, Rotation::Quarter), {128, 64}},
      {{512, 256}, Fitted({128, 64}, Fit::Cover, {}, Rotation::Quarter), {256, 128}},
      {{300, 20}, Fitted({100, 100}, Fit::Stretch), {100, 20}},  // only across
      {{3, 5}, Fitted({128, 64}, Fit::Contain), {3, 5}},         // enlarged: no shrinking
      {{100, 50}, {}, {100, 50}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dotpack::ShrinkLimit(dotpack::Place(c.source, c.geometry)), c.limit)
        << c.source.width << "x" << c.source.height;
  }
}

TEST(Placement, APictureTooThinToMapExactlyIsRefused) {
  // Covering 65535 x 65535 with a picture 2^31 pixels wide and one high
  // scales it to 2^31 * 65535 pixels across: too many units for a double.
  EXPECT_THROW((void)dotpack::Place({0x80000000U, 1}, Fitted({65535, 65535}, Fit::Cover)), dotpack::PictureFailure);
  // The same fit with a source 65535 wide scales to 65535 * 65535 pixels across, about 2^32
  // against about 2^47 above, and must still be accepted.
  EXPECT_NO_THROW((void)dotpack::Place({65535, 1}, Fitted({65535, 65535}, Fit::Cover)));
}

TEST(Placement, AnEmptyPictureIsWrittenAsItIsButNotFittedOrTurned) {
  const dotpack::Placement placement = dotpack::Place({0, 4}, {});
  EXPECT_EQ(placement.Output(), (dotpack::Size{0, 4}));
  // Scaling has no ratio to work with when a side is zero, so any fit is refused, while the call
  // above, with neither size nor rotation, keeps the 0 x 4 shape.
  EXPECT_THROW((void)dotpack::Place({0, 1}, Fitted({8, 8}, Fit::Contain)), dotpack::PictureFailure);
  dotpack::Geometry turned;
  turned.rotation = dotpack::Rotation::Quarter;
  // No size is given here, so the quarter turn alone has to bring about the refusal.
  EXPECT_THROW((void)dotpack::Place({4, 0}, turned), dotpack::PictureFailure);
}

}  // namespace
