// The image once more as RGBA rows, after the whole file was read: the
// colours must give the bit image's bits under the "not black" rule for
// every file of the crafted corpus, alpha and tRNS must come out as the
// image means them, and an interlaced image, however narrow its bands, must
// give what the same image stored plainly gives.
#include "png/rgba_rows.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "platform/platform.h"
#include "png/png_reader.h"
#include "tests/support/crafted_corpus.h"
#include "tests/support/png_builder.h"

namespace {

using dotsmith::png::DecodedPng;
using dotsmith::png::MemorySource;
using testing_support::Bytes;
using testing_support::PngBuilder;
using testing_support::SampleImage;

// The index in `rows` is the image's row number only because Row checks that y equals the number
// of rows kept so far: the first must be 0, and a repeated or skipped row fails the test. The
// failing row is still kept, so later comparisons show what came.
class CollectedRows final : public dotsmith::png::RgbaRowSink {
public:
  void Row(std::uint32_t y, std::span<const std::uint8_t> rgba) override {
    EXPECT_EQ(y, rows.size()) << "rows out of order or repeated";
    rows.emplace_back(rgba.begin(), rgba.end());
  }
  std::vector<Bytes> rows;
};

struct Replayed {
  DecodedPng png;
  std::vector<Bytes> rows;
};

// Both halves use one source: the whole file is read first, then ReplayRgbaRows goes back in the
// same source with the replay data of that reading. The source must therefore be able to seek, and
// must live until the rows are sent. `bandBytes` reaches only the replay.
Replayed Replay(const Bytes& file, std::size_t bandBytes = dotsmith::png::kRgbaBandBytes) {
  MemorySource source(file);
  Replayed result{dotsmith::png::ReadPngWithReplay(source, platform::CanReserveAddressSpace), {}};
  CollectedRows sink;
  // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and cannot stand in
  // a function that returns one. After a failed replay the caller gets whatever rows had come.
  EXPECT_TRUE(dotsmith::png::ReplayRgbaRows(source, result.png.replay, sink, bandBytes));
  result.rows = std::move(sink.rows);
  return result;
}

// The bits of RGBA rows under the converter's rule: set unless red, green and blue are all 0.
Bytes BitsOfRgba(const std::vector<Bytes>& rows, std::uint32_t width) {
  Bytes bits;
  for (const Bytes& row : rows) {
    // Each row starts on a new byte and its unused last bits stay 0: a width of 37 takes 5 bytes,
    // with 3 bits of padding.
    Bytes packed((width + 7) / 8, 0);
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::size_t pixel = std::size_t{4} * x;
      // Alpha at pixel + 3 is left out on purpose, so a fully transparent red pixel still sets its
      // bit. The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
      if ((row[pixel] | row[pixel + 1] | row[pixel + 2]) != 0)
        packed[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    bits.insert(bits.end(), packed.begin(), packed.end());
  }
  return bits;
}

// Takes each row's bytes as they lie, padding included. Equality with BitsOfRgba therefore also
// asks that the image's rows be (width + 7) / 8 bytes long with 0 in the padding bits.
Bytes PackedBits(const dotsmith::png::BitImage& image) {
  Bytes bits;
  for (std::uint32_t y = 0; y < image.Height(); ++y) bits.insert(bits.end(), image.Row(y).begin(), image.Row(y).end());
  return bits;
}

TEST(RgbaRows, TheDefaultRuleGivesTheBitImageForEveryCraftedFile) {
  for (const auto& file : testing_support::CraftedCorpus()) {
    // Default bands, and bands of a single row.
    for (const std::size_t bandBytes : {dotsmith::png::kRgbaBandBytes, std::size_t{1}}) {
      const Replayed replayed = Replay(file.bytes, bandBytes);
      const auto& bits = replayed.png.bits;
      ASSERT_EQ(replayed.rows.size(), bits.Height()) << file.name;
      // Must come before BitsOfRgba, which indexes four bytes for every pixel of the width without
      // checking the row's length.
      for (const Bytes& row : replayed.rows) ASSERT_EQ(row.size(), std::size_t{4} * bits.Width()) << file.name;
      EXPECT_EQ(BitsOfRgba(replayed.rows, bits.Width()), PackedBits(bits)) << file.name << ", bands of " << bandBytes;
    }
  }
}

using Rgba = std::array<std::uint8_t, 4>;

// Joins the rows into one list, so row boundaries are lost; the cases below have a single row. A
// tail shorter than four bytes would be dropped.
std::vector<Rgba> PixelsOf(const std::vector<Bytes>& rows) {
  std::vector<Rgba> pixels;
  for (const Bytes& row : rows) {
    for (std::size_t i = 0; i + 4 <= row.size(); i += 4) pixels.push_back({row[i], row[i + 1], row[i + 2], row[i + 3]});
  }
  return pixels;
}

// `samples` holds values at the image's own depth with the channels of a pixel side by side, and
// its length sets the width. `beforeData` adds its chunks between the header and the image data,
// so they are in force when the data comes.
struct ColourCase {
  const char* what;
  std::uint8_t colourType;
  std::uint8_t depth;
  std::vector<std::uint32_t> samples;  // one row
  std::function<void(PngBuilder&)> beforeData;
  std::vector<Rgba> expected;
};

TEST(RgbaRows, AlphaAndTransparencyAsTheImageMeansThem) {
  const auto none = [](PngBuilder&) {};
  const std::vector<ColourCase> cases{
      {"grey without tRNS is opaque", 0, 8, {0, 7, 255}, none, {{0, 0, 0, 255}, {7, 7, 7, 255}, {255, 255, 255, 255}}},
      {"grey tRNS",
       0,
       8,
       {0, 7, 255},
       [](PngBuilder& b) {
         // For grey, tRNS holds one two-byte value, high byte first: {0, 7} makes sample 7
         // transparent. Its colour stays 7 and only alpha drops to 0.
         b.Chunk("tRNS", {0, 7});
       },
       {{0, 0, 0, 255}, {7, 7, 7, 0}, {255, 255, 255, 255}}},
      {"2-bit grey scaled, tRNS at the image's depth",
       0,
       2,
       {0, 1, 2, 3},
       [](PngBuilder& b) {
         // The chunk is compared with the sample before scaling: sample 2 matches, though it comes
         // out as 2 * 85 = 170.
         b.Chunk("tRNS", {0, 2});
       },
       {{0, 0, 0, 255}, {85, 85, 85, 255}, {170, 170, 170, 0}, {255, 255, 255, 255}}},
      {"16-bit grey: high byte, tRNS on all 16 bits",
       0,
       16,
       {0x12FF, 0x1234},
       [](PngBuilder& b) {
         // Both samples come out as 0x12, but only 0x1234 equals the chunk. Comparing after the
         // cut to 8 bits would make both transparent.
         b.Chunk("tRNS", {0x12, 0x34});
       },
       {{0x12, 0x12, 0x12, 255}, {0x12, 0x12, 0x12, 0}}},
      {"truecolour tRNS",
       2,
       8,
       {1, 2, 3, 1, 2, 4},
       [](PngBuilder& b) {
         // Three two-byte values: 1, 2, 3. The second pixel differs in blue alone and must stay
         // opaque, so all three channels have to match.
         b.Chunk("tRNS", {0, 1, 0, 2, 0, 3});
       },
       {{1, 2, 3, 0}, {1, 2, 4, 255}}},
      {"16-bit truecolour tRNS on all 16 bits",
       2,
       16,
       {0x0100, 0, 0, 0x01FF, 0, 0},
       [](PngBuilder& b) {
         b.Chunk("tRNS", {1, 0, 0, 0, 0, 0});
       },
       {{1, 0, 0, 0}, {1, 0, 0, 255}}},
      {"grey with alpha", 4, 8, {9, 77}, none, {{9, 9, 9, 77}}},
      {"16-bit grey with alpha: high bytes", 4, 16, {0x1020, 0xABCD}, none, {{0x10, 0x10, 0x10, 0xAB}}},
      {"truecolour with alpha; a tRNS chunk changes nothing",
       6,
       8,
       {1, 2, 3, 4},
       [](PngBuilder& b) {
         // The chunk names exactly this pixel's colour, yet its own alpha of 4 must survive.
         b.Chunk("tRNS", {0, 1, 0, 2, 0, 3});
       },
       {{1, 2, 3, 4}}},
      {"16-bit truecolour with alpha: high bytes", 6, 16, {0x0102, 0x0304, 0x0506, 0x0708}, none, {{1, 3, 5, 7}}},
      {"palette with tRNS; entries beyond tRNS opaque, beyond PLTE black",
       3,
       4,
       {0, 1, 2, 5},
       [](PngBuilder& b) {
         // Two alphas for three colours: entry 2 has none and is opaque. Index 5 has no colour
         // either and gives opaque black.
         b.Palette({{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}).Chunk("tRNS", {0, 128});
       },
       {{10, 20, 30, 0}, {40, 50, 60, 128}, {70, 80, 90, 255}, {0, 0, 0, 255}}},
      {"16-bit indices select by their high byte",
       3,
       16,
       {0x01FF, 0x0000},
       [](PngBuilder& b) {
         // 0x01FF selects entry 1, its low byte ignored. The single alpha, 5, belongs to entry 0.
         b.Palette({{1, 1, 1}, {2, 2, 2}}).Chunk("tRNS", {5});
       },
       {{2, 2, 2, 255}, {1, 1, 1, 5}}},
      {"samples through the gamma in force at the image data",
       0,
       8,
       {1, 255},
       [](PngBuilder& b) { b.Gamma(40000); },
       {{0, 0, 0, 255}, {255, 255, 255, 255}}},
      {"opaque truecolour through the gamma in force at the image data",
       2,
       8,
       {1, 255, 0, 255, 1, 0},
       [](PngBuilder& b) { b.Gamma(40000); },
       {{0, 255, 0, 255}, {255, 0, 0, 255}}},
      {"8-bit palette with tRNS",
       3,
       8,
       {0, 1, 2, 3},
       [](PngBuilder& b) {
         b.Palette({{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}).Chunk("tRNS", {0, 128});
       },
       {{10, 20, 30, 0}, {40, 50, 60, 128}, {70, 80, 90, 255}, {0, 0, 0, 255}}},
      {"palette colours through the gamma in force at PLTE",
       3,
       8,
       {0, 1},
       [](PngBuilder& b) {
         // The first gamma turns entry 0's red from 1 to 0. The second follows PLTE and must not
         // alter colours already taken.
         b.Gamma(40000).Palette({{1, 0, 0}, {255, 0, 0}}).Gamma(100000);
       },
       {{0, 0, 0, 255}, {255, 0, 0, 255}}},
  };
  for (const ColourCase& c : cases) {
    // Six truecolour samples make two pixels. The samples put in next must number width times
    // channels, as this division ensures for whole pixels.
    SampleImage image = SampleImage::Filled(
        static_cast<std::uint32_t>(c.samples.size() / SampleImage::ChannelsOf(c.colourType)), 1, c.depth, c.colourType);
    image.samples = c.samples;
    // With one row, the interlaced passes that start at rows 1, 2 and 4 are empty, so this also
    // covers passes without data.
    for (const bool interlaced : {false, true}) {
      PngBuilder builder;
      builder.Header(image.width, 1, c.depth, c.colourType, interlaced ? 1 : 0);
      c.beforeData(builder);
      builder.ImageData(
          testing_support::Compress(testing_support::Scanlines(image, interlaced, testing_support::CyclingFilters())));
      EXPECT_EQ(PixelsOf(Replay(builder.End().Data()).rows), c.expected)
          << c.what << (interlaced ? ", interlaced" : "");
    }
  }
}

TEST(RgbaRows, InterlacedGivesWhatPlainGivesInBandsOfAnyHeight) {
  struct Format {
    std::uint8_t colourType;
    std::uint8_t depth;
  };
  // Packed samples, whole bytes and two-byte samples.
  for (const Format format : {Format{0, 1}, Format{0, 2}, Format{3, 4}, Format{3, 8}, Format{4, 16}, Format{6, 8}}) {
    // Neither 37 nor 29 is a multiple of 8, so the interlacing pattern is cut off at the right and
    // bottom edges.
    SampleImage image = SampleImage::Filled(37, 29, format.depth, format.colourType);
    const std::uint32_t top = format.depth == 16 ? 65535U : (1U << format.depth) - 1;
    // The multiplier is odd and top + 1 a power of two, so values repeat only after top + 1
    // samples; at depth 4, sample i is i % 16.
    for (std::size_t i = 0; i < image.samples.size(); ++i)
      image.samples[i] = static_cast<std::uint32_t>(i * 2654435761U % (top + 1));
    auto encode = [&](bool interlaced) {
      PngBuilder builder;
      builder.Header(37, 29, format.depth, format.colourType, interlaced ? 1 : 0);
      // Five entries are fewer than the indices in use, up to 15 or 255, so colours beyond PLTE
      // are compared too.
      if (format.colourType == 3) builder.Palette({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {0, 0, 0}, {250, 0, 9}});
      builder.ImageData(
          testing_support::Compress(testing_support::Scanlines(image, interlaced, testing_support::CyclingFilters())));
      return builder.End().Data();
    };
    const std::vector<Bytes> plain = Replay(encode(false)).rows;
    ASSERT_EQ(plain.size(), 29U);
    // Bytes of one row of packed samples, rounded up: 5 for 1-bit grey, 148 for 16-bit grey with
    // alpha. Multiples of it set the band's height in rows.
    const std::size_t rowBytes = (std::size_t{37} * SampleImage::ChannelsOf(format.colourType) * format.depth + 7) / 8;
    // Heights below, at and beyond the 8 rows of the interlacing pattern, then the whole image and
    // more than it has.
    for (const std::size_t bandRows : {1U, 2U, 7U, 8U, 29U, 100U}) {
      EXPECT_EQ(Replay(encode(true), bandRows * rowBytes).rows, plain)
          << "colour type " << int{format.colourType} << ", depth " << int{format.depth} << ", " << bandRows
          << " rows a band";
    }
  }
}

// Counts the bytes read, to show how often the image data is read again.
class CountingSource final : public dotsmith::png::ByteSource {
public:
  explicit CountingSource(const Bytes& bytes) : memory_(bytes) {}
  std::size_t Read(std::span<std::uint8_t> buffer) override {
    const std::size_t got = memory_.Read(buffer);
    // Counts what was delivered, not what was asked for. Seek leaves the count alone, so bytes
    // read a second time are added again.
    read += got;
    return got;
  }
  bool Seek(std::uint64_t offset) override { return memory_.Seek(offset); }
  std::uint64_t read = 0;

private:
  MemorySource memory_;
};

// However many bands an interlaced image takes, each pass reads the data
// once, up to its own end: not once for every band.
TEST(RgbaRows, InterlacedBandsDoNotReadTheImageDataOncePerBand) {
  SampleImage image = SampleImage::Filled(300, 200, 8, 2);
  for (std::size_t i = 0; i < image.samples.size(); ++i) image.samples[i] = static_cast<std::uint32_t>(i * 7919 % 256);
  const Bytes file = PngBuilder::Encode(image, true);
  CountingSource source(file);
  const DecodedPng png = dotsmith::png::ReadPngWithReplay(source, platform::CanReserveAddressSpace);
  // Forgets the bytes of the first whole reading, so that the limit below applies to the replay
  // alone.
  source.read = 0;
  CollectedRows sink;
  ASSERT_TRUE(dotsmith::png::ReplayRgbaRows(source, png.replay, sink, 900));  // a band of one row
  EXPECT_EQ(sink.rows.size(), 200U);
  // Seven passes, each reading at most the whole file once. Starting over for each of the 200
  // bands would go far beyond this.
  EXPECT_LE(source.read, 7 * file.size()) << "200 bands";
}

// A pipe: it cannot go back.
class ForwardOnlySource final : public dotsmith::png::ByteSource {
public:
  explicit ForwardOnlySource(const Bytes& bytes) : memory_(bytes) {}
  std::size_t Read(std::span<std::uint8_t> buffer) override { return memory_.Read(buffer); }
  bool Seek(std::uint64_t) override { return false; }

private:
  MemorySource memory_;
};

// The first reading only goes forward and works on a pipe; the replay has to go back. It must
// report false before any row reaches the sink, for plain and interlaced images alike.
TEST(RgbaRows, ASourceThatCannotGoBackGivesNoRows) {
  for (const bool interlaced : {false, true}) {
    const Bytes file = PngBuilder::Encode(SampleImage::Filled(9, 4, 8, 2, 200), interlaced);
    ForwardOnlySource source(file);
    const DecodedPng png = dotsmith::png::ReadPngWithReplay(source, platform::CanReserveAddressSpace);
    CollectedRows sink;
    EXPECT_FALSE(dotsmith::png::ReplayRgbaRows(source, png.replay, sink));
    EXPECT_TRUE(sink.rows.empty());
  }
}

}  // namespace
