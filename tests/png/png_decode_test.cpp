// Decoding whole files: every colour type and depth, interlacing, filters,
// split image data and the chunks that must change nothing.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <tuple>
#include <vector>

#include "tests/support/decoding.h"
#include "tests/support/png_builder.h"

namespace {

using dotsmith::png::BitImage;
using testing_support::Bytes;
using testing_support::PngBuilder;
using testing_support::SampleImage;

using testing_support::BitsOf;
using testing_support::Decode;

// A pattern with runs, isolated pixels and both row ends.
bool PatternSet(std::uint32_t x, std::uint32_t y) {
  return ((x * 7 + y * 13) % 5) < 2 || x == y;
}

std::string PatternText(std::uint32_t width, std::uint32_t height) {
  std::string text;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) text += PatternSet(x, y) ? '1' : '0';
    text += '\n';
  }
  return text;
}

struct Format {
  std::uint8_t colourType;
  std::uint8_t depth;
};

// The pattern drawn with the least non-black sample value the format has, so
// that the boundary is crossed at every set pixel; for several channels the
// non-zero one moves around.
SampleImage PatternImage(Format format, std::uint32_t width, std::uint32_t height) {
  SampleImage image = SampleImage::Filled(width, height, format.depth, format.colourType, 0);
  const unsigned colourChannels = format.colourType == 2 || format.colourType == 6 ? 3 : 1;
  const std::uint32_t least = format.depth == 16 ? 256 : 1;
  const std::uint32_t highestBelow = format.depth == 16 ? 255 : 0;  // reads as black
  const bool hasAlpha = format.colourType == 4 || format.colourType == 6;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      for (unsigned c = 0; c < colourChannels; ++c) image.At(x, y, c) = highestBelow;
      if (format.colourType == 3) {
        // Entry 1 is the only one not black; 16-bit indices select by their high byte.
        const std::uint32_t index = PatternSet(x, y) ? 1 : (format.depth > 1 && (x + y) % 2 == 1) ? 2 : 0;
        image.At(x, y) = format.depth == 16 ? (index << 8) | (x & 0xFF) : index;
      } else if (PatternSet(x, y))
        image.At(x, y, (x + y) % colourChannels) = least;
      if (hasAlpha) image.At(x, y, colourChannels) = (x * 31 + y) % 2 == 0 ? 0 : (format.depth == 16 ? 65535 : 255);
    }
  }
  return image;
}

Bytes EncodeWithPalette(const SampleImage& image, bool interlaced, std::size_t pieceSize = SIZE_MAX,
                        const testing_support::FilterChoice& filters = testing_support::CyclingFilters()) {
  PngBuilder builder;
  builder.Header(image.width, image.height, image.bitDepth, image.colourType, interlaced ? 1 : 0);
  if (image.colourType == 3) builder.Palette({{0, 0, 0}, {0, 0, 1}, {0, 0, 0}});
  builder.ImageData(testing_support::Compress(testing_support::Scanlines(image, interlaced, filters)), pieceSize).End();
  return builder.Data();
}

class EveryFormat : public ::testing::TestWithParam<std::tuple<Format, bool>> {};

TEST_P(EveryFormat, DecodesThePatternPlainAndInterlaced) {
  const auto [format, interlaced] = GetParam();
  // Sizes around the interlace pass boundaries and byte boundaries.
  const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1, 1}, {3, 5}, {8, 8}, {13, 7}, {33, 17}};
  for (const auto& [width, height] : sizes) {
    const SampleImage image = PatternImage(format, width, height);
    EXPECT_EQ(BitsOf(Decode(EncodeWithPalette(image, interlaced))), PatternText(width, height))
        << width << "x" << height;
  }
}

INSTANTIATE_TEST_SUITE_P(ColourTypesAndDepths, EveryFormat,
                         ::testing::Combine(::testing::Values(Format{0, 1}, Format{0, 2}, Format{0, 4}, Format{0, 8},
                                                              Format{0, 16}, Format{2, 8}, Format{2, 16}, Format{3, 1},
                                                              Format{3, 2}, Format{3, 4}, Format{3, 8}, Format{3, 16},
                                                              Format{4, 8}, Format{4, 16}, Format{6, 8}, Format{6, 16}),
                                            ::testing::Bool()));

TEST(PngDecode, EveryFilterTypeAndUnknownTypesTakenAsStored) {
  const SampleImage image = PatternImage({2, 8}, 21, 9);
  for (const std::uint8_t type : std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 255}) {
    EXPECT_EQ(BitsOf(Decode(EncodeWithPalette(image, false, SIZE_MAX, testing_support::AllFilters(type)))),
              PatternText(21, 9))
        << "filter " << int{type};
  }
}

TEST(PngDecode, ImageDataSplitOverManyChunks) {
  const SampleImage image = PatternImage({0, 8}, 40, 30);
  for (const std::size_t pieceSize : std::vector<std::size_t>{1, 2, 7, 100}) {
    EXPECT_EQ(BitsOf(Decode(EncodeWithPalette(image, true, pieceSize))), PatternText(40, 30)) << pieceSize;
  }
  // Empty IDAT chunks between the pieces change nothing.
  const Bytes compressed =
      testing_support::Compress(testing_support::Scanlines(image, false, testing_support::CyclingFilters()));
  const std::size_t half = compressed.size() / 2;
  PngBuilder builder;
  builder.Header(40, 30, 8, 0)
      .Chunk("IDAT", Bytes(compressed.begin(), compressed.begin() + static_cast<std::ptrdiff_t>(half)))
      .Chunk("IDAT", {})
      .Chunk("IDAT", Bytes(compressed.begin() + static_cast<std::ptrdiff_t>(half), compressed.end()))
      .End();
  EXPECT_EQ(BitsOf(Decode(builder.Data())), PatternText(40, 30));
}

TEST(PngDecode, LargeImageDataChunkEndingInTheStreamTrailer) {
  // Incompressible data: one IDAT chunk far beyond 65535 bytes, its last
  // piece holding only the end of the stream.
  // The pattern's pixels take random samples, one of them never 0; the others are black.
  SampleImage image = SampleImage::Filled(300, 300, 8, 2, 0);
  std::uint32_t seed = 12345;
  for (std::uint32_t y = 0; y < 300; ++y) {
    for (std::uint32_t x = 0; x < 300; ++x) {
      if (!PatternSet(x, y)) continue;
      for (unsigned c = 0; c < 3; ++c) {
        seed = seed * 1103515245U + 12345U;
        image.At(x, y, c) = (seed >> 16) & 0xFF;
      }
      image.At(x, y, (x + y) % 3) |= 1;
    }
  }
  const Bytes compressed =
      testing_support::Compress(testing_support::Scanlines(image, false, testing_support::AllFilters(0)), 0);
  ASSERT_GT(compressed.size(), 3U * 65535U);
  EXPECT_EQ(BitsOf(Decode(PngBuilder().Header(300, 300, 8, 2).ImageData(compressed).End().Data())),
            PatternText(300, 300));
}

// Only the first header counts: a second one, valid but of another size and
// format, is tested like the first and changes nothing.
TEST(PngDecode, ARepeatedHeaderLeavesTheFirstOnesImage) {
  const SampleImage image = PatternImage({0, 8}, 13, 7);
  const Bytes data =
      testing_support::Compress(testing_support::Scanlines(image, false, testing_support::CyclingFilters()));
  for (const bool interlaced : {false, true}) {
    const Bytes file =
        PngBuilder().Header(13, 7, 8, 0).Header(7, 13, 1, 0, interlaced ? 1 : 0).ImageData(data).End().Data();
    EXPECT_EQ(BitsOf(Decode(file)), PatternText(13, 7)) << "interlaced " << interlaced;
  }
}

TEST(PngDecode, AncillaryChunksChangeNothing) {
  const SampleImage image = PatternImage({6, 8}, 12, 4);
  const Bytes data =
      testing_support::Compress(testing_support::Scanlines(image, false, testing_support::CyclingFilters()));
  PngBuilder builder;
  builder.Header(12, 4, 8, 6)
      .Chunk("tRNS", {0, 0, 0, 0, 0, 0})
      .Chunk("bKGD", {0, 0, 0, 0, 0, 0})
      .Chunk("sRGB", {0})
      .Chunk("iCCP", {'x', 0, 0, 1, 2, 3})
      .Chunk("cHRM", Bytes(32, 0))
      .Chunk("sBIT", {8, 8, 8, 8})
      .Chunk("pHYs", Bytes(9, 0))
      .Chunk("tEXt", {'a', 0, 'b'})
      .Chunk("abcd", {1, 2, 3})
      .Palette({{255, 255, 255}})
      .ImageData(data)
      .Chunk("tIME", Bytes(7, 0))
      .End()
      .Raw({1, 2, 3, 4, 5});  // bytes after the end are ignored
  EXPECT_EQ(BitsOf(Decode(builder.Data())), PatternText(12, 4));
}

TEST(PngDecode, GammaTakesEffectWhereTheRulesSay) {
  // A palette image whose entry 1 is (1, 0, 0): set without gamma, clear
  // under g = 40000 when that gAMA chunk comes before PLTE.
  SampleImage indexed = SampleImage::Filled(8, 1, 8, 3, 1);
  const Bytes indexedData =
      testing_support::Compress(testing_support::Scanlines(indexed, false, testing_support::AllFilters(0)));
  auto paletteFile = [&](bool gammaFirst) {
    PngBuilder builder;
    builder.Header(8, 1, 8, 3);
    if (gammaFirst) builder.Gamma(40000);
    builder.Palette({{0, 0, 0}, {1, 0, 0}});
    if (!gammaFirst) builder.Gamma(40000);
    return builder.ImageData(indexedData).End().Data();
  };
  EXPECT_EQ(BitsOf(Decode(paletteFile(true))), "00000000\n");
  EXPECT_EQ(BitsOf(Decode(paletteFile(false))), "11111111\n");

  // Grey samples of 1: the table in force at the first IDAT decides.
  SampleImage grey = SampleImage::Filled(8, 1, 8, 0, 1);
  const Bytes greyData =
      testing_support::Compress(testing_support::Scanlines(grey, false, testing_support::AllFilters(0)));
  struct Case {
    const char* what;
    std::function<void(PngBuilder&)> beforeData;
    const char* bits;
  };
  const Case cases[] = {
      {"no gAMA", [](PngBuilder&) {}, "11111111\n"},
      {"g = 45455", [](PngBuilder& b) { b.Gamma(45455); }, "11111111\n"},
      {"g = 0", [](PngBuilder& b) { b.Gamma(0); }, "11111111\n"},
      {"g = 40000", [](PngBuilder& b) { b.Gamma(40000); }, "00000000\n"},
      {"g = 40000 then g = 0", [](PngBuilder& b) { b.Gamma(40000).Gamma(0); }, "00000000\n"},
      {"g = 40000 then g = 100000", [](PngBuilder& b) { b.Gamma(40000).Gamma(100000); }, "11111111\n"},
      {"5 data bytes count as g = 1",
       [](PngBuilder& b) {
         b.Chunk("gAMA", {0, 0, 0xB1, 0x8F, 0});
       },
       "00000000\n"},
  };
  for (const Case& c : cases) {
    PngBuilder builder;
    builder.Header(8, 1, 8, 0);
    c.beforeData(builder);
    EXPECT_EQ(BitsOf(Decode(builder.ImageData(greyData).End().Data())), c.bits) << c.what;
  }
  // After the first IDAT a gAMA chunk is too late.
  PngBuilder late;
  late.Header(8, 1, 8, 0).ImageData(greyData).Gamma(40000).End();
  EXPECT_EQ(BitsOf(Decode(late.Data())), "11111111\n");
}

// The palette the whole file leaves colours the pixels, also one that comes
// after the image data (through the gamma in force where it stands).
TEST(PngDecode, APaletteAfterTheImageDataColoursThePixels) {
  SampleImage pattern = SampleImage::Filled(13, 7, 2, 3);
  for (std::uint32_t y = 0; y < 7; ++y)
    for (std::uint32_t x = 0; x < 13; ++x) pattern.At(x, y) = PatternSet(x, y) ? 1 : 0;
  const std::string patternBits = PatternText(13, 7);
  std::string inverted = patternBits;
  std::string clear = patternBits;
  for (char& bit : inverted) bit = bit == '1' ? '0' : bit == '0' ? '1' : bit;
  for (char& bit : clear) bit = bit == '1' ? '0' : bit;
  struct Case {
    const char* what;
    std::function<void(PngBuilder&)> before;
    std::function<void(PngBuilder&)> after;
    std::string bits;
  };
  const std::vector<std::array<std::uint8_t, 3>> blackWhite{{0, 0, 0}, {255, 255, 255}};
  const std::vector<std::array<std::uint8_t, 3>> whiteBlack{{255, 255, 255}, {0, 0, 0}};
  const std::vector<Case> cases{
      {"only palette after", [](PngBuilder&) {}, [&](PngBuilder& b) { b.Palette(blackWhite); }, patternBits},
      {"palette replaced after", [&](PngBuilder& b) { b.Palette(blackWhite); },
       [&](PngBuilder& b) { b.Palette(whiteBlack); }, inverted},
      {"same flags after", [&](PngBuilder& b) { b.Palette(blackWhite); },
       [](PngBuilder& b) {
         b.Palette({{0, 0, 0}, {9, 0, 0}});
       },
       patternBits},
      {"late palette under a late gamma", [&](PngBuilder& b) { b.Palette(blackWhite); },
       [](PngBuilder& b) {
         b.Gamma(40000).Palette({{1, 0, 0}, {1, 0, 0}});
       },
       clear},
  };
  for (const Case& c : cases) {
    for (const bool interlaced : {false, true}) {
      PngBuilder builder;
      builder.Header(13, 7, 2, 3, interlaced ? 1 : 0);
      c.before(builder);
      builder.ImageData(
          testing_support::Compress(testing_support::Scanlines(pattern, interlaced, testing_support::CyclingFilters())),
          9);
      c.after(builder);
      EXPECT_EQ(BitsOf(Decode(builder.End().Data())), c.bits) << c.what << (interlaced ? ", interlaced" : "");
    }
  }
  // The smallest case: an 8 x 1 image whose only palette, white, follows its image data.
  const Bytes data = testing_support::Compress(
      testing_support::Scanlines(SampleImage::Filled(8, 1, 8, 3, 0), false, testing_support::AllFilters(0)));
  EXPECT_EQ(BitsOf(Decode(PngBuilder().Header(8, 1, 8, 3).ImageData(data).Palette({{255, 255, 255}}).End().Data())),
            "11111111\n");
  // Greyscale ignores any palette, late or not.
  const Bytes greyData = testing_support::Compress(
      testing_support::Scanlines(SampleImage::Filled(8, 1, 8, 0, 0), false, testing_support::AllFilters(0)));
  EXPECT_EQ(BitsOf(Decode(PngBuilder().Header(8, 1, 8, 0).ImageData(greyData).Palette({{255, 255, 255}}).End().Data())),
            "00000000\n");
}

TEST(PngDecode, IndexedPixelsWithoutPaletteOrBeyondItAreBlack) {
  const SampleImage image = SampleImage::Filled(4, 1, 8, 3, 0);
  SampleImage mixed = image;
  mixed.samples = {0, 1, 2, 200};
  const Bytes data =
      testing_support::Compress(testing_support::Scanlines(mixed, false, testing_support::AllFilters(0)));
  EXPECT_EQ(BitsOf(Decode(PngBuilder().Header(4, 1, 8, 3).ImageData(data).End().Data())), "0000\n");
  EXPECT_EQ(
      BitsOf(Decode(PngBuilder().Header(4, 1, 8, 3).Palette({{9, 9, 9}, {0, 0, 0}}).ImageData(data).End().Data())),
      "1000\n");
}

TEST(PngDecode, EmptyImages) {
  // Width 0: one filter byte per row.
  const BitImage narrow =
      Decode(PngBuilder().Header(0, 3, 8, 0).ImageData(testing_support::Compress({0, 0, 0})).End().Data());
  EXPECT_EQ(narrow.Width(), 0U);
  EXPECT_EQ(narrow.Height(), 3U);
  // Height 0: no rows at all.
  const BitImage flat = Decode(PngBuilder().Header(5, 0, 8, 0).ImageData(testing_support::Compress({})).End().Data());
  EXPECT_EQ(flat.Width(), 5U);
  EXPECT_EQ(flat.Height(), 0U);
}

}  // namespace
