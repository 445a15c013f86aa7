// The pass cursor's walk over the rows of the image data: every pass of an
// interlaced image in file order with its own row length, and byte totals
// that match the scanlines the tests' encoder writes.
#include "png/rows/pass_cursor.h"

#include <gtest/gtest.h>

#include <array>
#include <tuple>
#include <vector>

#include "tests/support/png_builder.h"

namespace {

using dotsmith::png::ImageHeader;
using dotsmith::png::PassCursor;

ImageHeader HeaderOf(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colourType,
                     bool interlaced) {
  ImageHeader header;
  header.width = width;
  header.height = height;
  header.bitDepth = depth;
  header.colourType = colourType;
  header.interlaced = interlaced;
  return header;
}

struct Step {
  std::uint32_t imageRow;
  std::size_t length;
  bool passEnds;
  bool operator==(const Step&) const = default;
};

std::vector<Step> Walk(const ImageHeader& header, std::size_t passCount = SIZE_MAX) {
  std::vector<Step> steps;
  for (PassCursor cursor(header, passCount); !cursor.Done();) {
    const std::uint32_t y = cursor.ImageRow();
    const std::size_t length = cursor.RowLength();
    steps.push_back({y, length, cursor.Advance()});
  }
  return steps;
}

TEST(PassCursor, AnInterlacedBlockVisitsTheSevenPassesInFileOrder) {
  // 8 x 8 grey of 8 bits: pass widths 1, 1, 2, 2, 4, 4, 8 and their rows.
  const std::vector<Step> expected{{0, 2, true},  {0, 2, true},  {4, 3, true},  {0, 3, false}, {4, 3, true},
                                   {2, 5, false}, {6, 5, true},  {0, 5, false}, {2, 5, false}, {4, 5, false},
                                   {6, 5, true},  {1, 9, false}, {3, 9, false}, {5, 9, false}, {7, 9, true}};
  EXPECT_EQ(Walk(HeaderOf(8, 8, 8, 0, true)), expected);
}

TEST(PassCursor, LimitedToTheFirstPassesItEndsWithTheLastOfThem) {
  const ImageHeader header = HeaderOf(8, 8, 8, 0, true);
  const std::vector<Step> expected{{0, 2, true}, {0, 2, true}, {4, 3, true}};
  EXPECT_EQ(Walk(header, 3), expected);
  EXPECT_EQ(PassCursor(header, 3).TotalBytes(), 7U);
  EXPECT_EQ(PassCursor(header, 3).LongestRow(), 3U);
  EXPECT_EQ(Walk(header, 99), Walk(header));
}

TEST(PassCursor, APlainImageIsOnePassOfFullRows) {
  const std::vector<Step> expected{{0, 7, false}, {1, 7, false}, {2, 7, true}};
  EXPECT_EQ(Walk(HeaderOf(2, 3, 8, 2, false)), expected);  // 2 pixels of 3 bytes, and the filter byte
}

TEST(PassCursor, AnImageWithoutPixelsInAnyPassIsDoneAtOnce) {
  EXPECT_TRUE(PassCursor(HeaderOf(0, 5, 8, 0, true)).Done());
  EXPECT_TRUE(PassCursor(HeaderOf(5, 0, 8, 0, false)).Done());
}

// Totals and longest rows against the encoder's own scanlines, over sizes that
// leave passes empty and depths that pack pixels into bytes.
TEST(PassCursor, TotalsMatchTheEncodersScanlines) {
  const std::array<std::tuple<std::uint32_t, std::uint32_t, std::uint8_t, std::uint8_t>, 6> cases{
      {{1, 1, 1, 0}, {3, 2, 2, 0}, {13, 7, 4, 3}, {9, 17, 16, 6}, {40, 33, 8, 2}, {0, 4, 8, 0}}};
  for (const auto& [width, height, depth, colourType] : cases) {
    for (const bool interlaced : {false, true}) {
      const ImageHeader header = HeaderOf(width, height, depth, colourType, interlaced);
      const auto image = testing_support::SampleImage::Filled(width, height, depth, colourType);
      const auto scanlines = testing_support::Scanlines(image, interlaced, testing_support::AllFilters(0));
      const PassCursor cursor(header);
      std::size_t walked = 0;
      std::size_t longest = 1;
      for (const Step& step : Walk(header)) {
        walked += step.length;
        longest = std::max(longest, step.length);
      }
      EXPECT_EQ(cursor.TotalBytes(), scanlines.size()) << width << "x" << height << " interlaced " << interlaced;
      EXPECT_EQ(walked, scanlines.size()) << width << "x" << height << " interlaced " << interlaced;
      EXPECT_EQ(cursor.LongestRow(), longest) << width << "x" << height << " interlaced " << interlaced;
    }
  }
}

}  // namespace
