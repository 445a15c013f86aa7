// Layouts on synthetic bit rows; the page bytes against what a display
// controller needs (display_ram.h).
#include <gtest/gtest.h>

#include <random>

#include "dotpack/layout.h"
#include "tests/dotpack/display_ram.h"
#include "tests/dotpack/row_collector.h"

namespace {

using dotpack_test::BitRows;
using dotpack_test::Bytes;
using dotpack_test::Chunks;

// Sends random bit pictures through LayoutStage and compares the chunks that come out with the
// bytes DisplayRamWrites computes from the same pixels, or with the pixels themselves. MsbRows
// packs a Picture into byte rows, Lay pushes them through a stage and finishes it, and Chunks
// keeps the output chunk by chunk. The row inverter and the size arithmetic are tested without a
// stage.
struct Picture {
  std::uint32_t width;
  std::uint32_t height;
  std::vector<std::vector<bool>> pixels;  // [y][x]
};

// The standard fixes the sequence mt19937 gives for a seed, so a failing picture can be rebuilt
// from width, height and seed.
Picture RandomPicture(std::uint32_t width, std::uint32_t height, unsigned seed) {
  std::mt19937 random(seed);
  Picture picture{width, height, std::vector<std::vector<bool>>(height, std::vector<bool>(width))};
  for (auto& row : picture.pixels) {
    for (std::size_t x = 0; x < row.size(); ++x) row[x] = (random() & 1U) != 0;
  }
  return picture;
}

std::vector<Bytes> MsbRows(const Picture& picture) {
  std::vector<Bytes> rows;
  for (const auto& pixels : picture.pixels) {
    Bytes row(dotpack::BitStride(picture.width));
    for (std::size_t x = 0; x < pixels.size(); ++x) {
      // Pixel x goes to byte x / 8, leftmost in the top bit: x = 10 sets 0x80 >> 2 = 0x20 in byte
      // 1.
      if (pixels[x]) row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | (0x80U >> (x % 8)));
    }
    rows.push_back(row);
  }
  return rows;
}

Chunks Lay(dotpack::Layout layout, dotpack::BitOrder order, const Picture& picture) {
  Chunks out;
  dotpack::LayoutStage stage(layout, order, picture.width, out);
  for (const Bytes& row : MsbRows(picture)) stage.Row(row);
  // The stage is given the width but no height, so only Finish tells it that a last group of fewer
  // than eight rows is complete.
  stage.Finish();
  return out;
}

TEST(Layout, PagesAreWhatTheDisplayControllerWants) {
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes{{1, 1},   {7, 3},    {8, 8},    {9, 9},
                                                                   {13, 17}, {128, 64}, {131, 70}, {200, 15}};
  unsigned seed = 1;
  for (const auto& [width, height] : sizes) {
    SCOPED_TRACE(::testing::Message() << width << " x " << height);
    const Picture picture = RandomPicture(width, height, seed++);
    const Chunks out = Lay(dotpack::Layout::Pages, dotpack::BitOrder::Msb, picture);
    EXPECT_EQ(out.Joined(), dotpack_test::DisplayRamWrites(picture.pixels));
    const auto size = dotpack::SizeOf(dotpack::Layout::Pages, width, height);
    EXPECT_EQ(out.chunks.size(), size.count);
    for (const Bytes& page : out.chunks) EXPECT_EQ(page.size(), size.stride);
  }
}

TEST(Layout, ColumnsAreThePagesBytesAColumnAtATime) {
  for (const auto& [width, height] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 1}, {13, 17}, {9, 64}}) {
    SCOPED_TRACE(::testing::Message() << width << " x " << height);
    const Picture picture = RandomPicture(width, height, width + height);
    const Bytes ram = dotpack_test::DisplayRamWrites(picture.pixels);
    const Chunks out = Lay(dotpack::Layout::Columns, dotpack::BitOrder::Msb, picture);
    const auto size = dotpack::SizeOf(dotpack::Layout::Columns, width, height);
    // A fatal check, because the loop below indexes the chunks up to the width.
    ASSERT_EQ(out.chunks.size(), width);
    for (std::uint32_t x = 0; x < width; ++x) {
      ASSERT_EQ(out.chunks[x].size(), size.stride);
      // The expected bytes run page after page, width bytes each: at width 13, column 5 of page 2
      // is byte 2 * 13 + 5 = 31.
      for (std::size_t page = 0; page < size.stride; ++page) EXPECT_EQ(out.chunks[x][page], ram[page * width + x]);
    }
  }
}

TEST(Layout, RowsInBothBitOrders) {
  // Width 21 leaves three padding bits in a row of three bytes, which the loop to 24 also reads.
  const Picture picture = RandomPicture(21, 5, 7);
  const Chunks msb = Lay(dotpack::Layout::Rows, dotpack::BitOrder::Msb, picture);
  const Chunks lsb = Lay(dotpack::Layout::Rows, dotpack::BitOrder::Lsb, picture);
  ASSERT_EQ(msb.chunks.size(), 5U);
  ASSERT_EQ(lsb.chunks.size(), 5U);
  for (std::uint32_t y = 0; y < 5; ++y) {
    ASSERT_EQ(lsb.chunks[y].size(), 3U);
    for (std::uint32_t x = 0; x < 24; ++x) {
      const bool pixel = x < 21 && picture.pixels[y][x];  // beyond the width: 0 in both
      EXPECT_EQ(((msb.chunks[y][x / 8] >> (7 - x % 8)) & 1U) != 0, pixel) << x << "," << y;
      EXPECT_EQ(((lsb.chunks[y][x / 8] >> (x % 8)) & 1U) != 0, pixel) << x << "," << y;
    }
  }
}

TEST(Layout, InvertFlipsThePixelsButNotThePadding) {
  BitRows out;
  dotpack::BitRowFanout fanout(11, true);
  fanout.Add(out);
  // Width 11 puts three pixels in the second byte: 0xA0 starts with 101, which flips to 010, and
  // the five padding bits stay 0, giving 0x40.
  fanout.Row(Bytes{0x0F, 0xA0});
  EXPECT_EQ(out.rows.at(0), (Bytes{0xF0, 0x40}));
}

TEST(Layout, Sizes) {
  // A row of 65535 pixels rounds up to 8192 bytes.
  EXPECT_EQ(dotpack::SizeOf(dotpack::Layout::Rows, 65535, 65535).Bytes(), 8192ULL * 65535);
  EXPECT_EQ(dotpack::SizeOf(dotpack::Layout::Pages, 65535, 65535).Bytes(), 65535ULL * 8192);
  EXPECT_EQ(dotpack::SizeOf(dotpack::Layout::Pages, 5, 0).Bytes(), 0U);
}

}  // namespace
