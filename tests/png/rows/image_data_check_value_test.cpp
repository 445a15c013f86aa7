// The compressed stream's own check value (Adler-32) is not computed: once
// the last row is complete nothing after it matters. Data that ends before
// the last row still fails.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/decoding.h"
#include "tests/support/png_builder.h"

namespace {

using testing_support::Bytes;
using testing_support::PngBuilder;

using testing_support::Decode;

// 40 x 30 grey, every third pixel set, as raw rows and compressed.
testing_support::SampleImage Image() {
  testing_support::SampleImage image = testing_support::SampleImage::Filled(40, 30, 8, 0, 0);
  for (std::size_t i = 0; i < image.samples.size(); i += 3) image.samples[i] = 200;
  return image;
}

Bytes Compressed() {
  return testing_support::Compress(testing_support::Scanlines(Image(), false, testing_support::CyclingFilters()));
}

Bytes File(const Bytes& compressed) {
  return PngBuilder().Header(40, 30, 8, 0).ImageData(compressed).End().Data();
}

TEST(ImageDataCheckValue, WrongAdler32AfterCompleteRowsIsNoFailure) {
  const dotsmith::png::BitImage expected = Decode(File(Compressed()));
  for (const unsigned level : {0U, 6U}) {
    Bytes compressed = testing_support::Compress(
        testing_support::Scanlines(Image(), false, testing_support::CyclingFilters()), static_cast<int>(level));
    for (std::size_t i = compressed.size() - 4; i < compressed.size(); ++i) compressed[i] ^= 0x5A;
    const dotsmith::png::BitImage decoded = Decode(File(compressed));
    ASSERT_EQ(decoded.Height(), expected.Height());
    for (std::uint32_t y = 0; y < decoded.Height(); ++y) {
      EXPECT_TRUE(std::ranges::equal(decoded.Row(y), expected.Row(y))) << "level " << level << ", row " << y;
    }
  }
}

TEST(ImageDataCheckValue, StreamEndingBeforeTheLastRowStillFails) {
  const Bytes compressed = Compressed();
  // Cut inside the deflate data, and just before the trailer.
  for (const std::size_t keep : {compressed.size() / 2, compressed.size() - 8}) {
    const Bytes cut(compressed.begin(), compressed.begin() + static_cast<std::ptrdiff_t>(keep));
    EXPECT_EQ(testing_support::DecodeVerdict(File(cut)),
              "EPNGMissingMultipleIDAT: This \"Portable Network Graphics\" image is invalid because it has missing "
              "image parts.")
        << "kept " << keep << " bytes";
  }
}

}  // namespace
