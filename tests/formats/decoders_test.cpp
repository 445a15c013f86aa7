// The decoders of JPEG, GIF, WebP and BMP files: each against ImageMagick's
// reading of the same file (made by ImageMagick from a picture made here, or
// here for BMP), JPEG's scaled decoding, the limits on sizes and memory, and
// the messages for cut-short and damaged files.
#include <gtest/gtest.h>

#include "formats/bmp_picture.h"
#include "formats/decoders.h"
#include "picture/picture_failure.h"
#include "tests/formats/picture_files.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using formats_test::Bytes;
using formats_test::Rgba;

// Fixture that gives each test its own scratch directory and looks up ImageMagick's convert
// beforehand. Made and ImageMagickReading dereference convert_ without checking it, so a test that
// calls either must start with NEEDS_CONVERT. Tests that build their BMP files here need no such
// check and run without ImageMagick.
class Decoders : public ::testing::Test {
protected:
  void SetUp() override { convert_ = formats_test::FindConvert(); }
  void Write(const std::string& name, const Bytes& bytes) { testing_support::WriteFile(Dir() / name, bytes); }
  Bytes Read(const std::string& name) {
    const std::string text = testing_support::ReadFile(Dir() / name);
    return {text.begin(), text.end()};
  }
  // `picture` converted by ImageMagick with `options` into `name`.
  Bytes Made(const Rgba& picture, const std::vector<std::string>& options, const std::string& name) {
    // The picture goes in under a fixed relative name and convert is given Dir() too, so input and
    // output names both belong to the scratch directory. A second call overwrites in.pam, and also
    // the output if the name is the same; the bytes returned are a separate copy and stay valid.
    Write("in.pam", formats_test::Pam(picture));
    std::vector<std::string> arguments{"in.pam"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(name);
    formats_test::Convert(*convert_, arguments, Dir());
    // A name may carry a format prefix for convert, which is not part of the file's name:
    // "bmp3:made.bmp" is read back as "made.bmp". Without a colon, find gives npos, and npos + 1
    // wraps to 0, so the whole name is kept.
    return Read(fs::path(name.substr(name.find(':') + 1)).string());
  }
  Rgba ImageMagickReading(const std::string& source) {
    return formats_test::ImageMagickReading(*convert_, source, Dir());
  }
  [[nodiscard]] const fs::path& Dir() const { return scratch_.Path(); }

  // Empty when convert was not found; NEEDS_CONVERT tests exactly this.
  std::optional<fs::path> convert_;

private:
  testing_support::ScratchDirectory scratch_;
};

// A macro because GTEST_SKIP returns from the function it stands in: inside a helper function it
// would leave only the helper, and the test would run on with an empty convert_. The do/while
// makes it a single statement that takes a semicolon.
#define NEEDS_CONVERT()                                         \
  do {                                                          \
    if (!convert_) {                                            \
      GTEST_SKIP() << "ImageMagick's convert is not installed"; \
    }                                                           \
  } while (false)

#if DOTPACK_READS_JPEG || DOTPACK_READS_GIF || DOTPACK_READS_WEBP
// Memory that cannot be had, for the decoders that need a picture whole.
bool Refuse(std::uint64_t /*bytes*/) noexcept {
  // Refuses whatever the size, so a decoder that asks even once fails with the out-of-memory
  // message. The tests below also use it the other way round: a file that still decodes with it
  // shows that its decoder never needed the permission.
  return false;
}
#endif

// The two endings separate data that stops too soon from data that is all there but contradicts
// itself. The tests compare whole messages, so choosing the wrong ending fails them as well.
const std::string kCutShort = "; it may be cut short, try obtaining it again";
const std::string kCorrupted = "; it may be corrupted, try obtaining it again";

// ---- BMP, our own reader: in every build.

struct BmpCase {
  const char* name;
  // In order: bits per pixel, rows stored top-down, colour masks present, and the size of the
  // information header in bytes (12, 40, 108 or 124 in the cases below).
  formats_test::BmpKind kind;
  Rgba picture;
};

// BMP rows are padded to a multiple of four bytes, and most of these widths make that padding
// necessary: 19 pixels of 1 bit take 3 bytes and are stored in 4, 21 pixels of 24 bits take 63 and
// are stored in 64. A reader that ignored the padding would shift every row after the first.
std::vector<BmpCase> BmpCases() {
  return {
      {"1 bit, bottom-up", {1, false, false, 40}, formats_test::PalettePicture(19, 5, 2, 1)},
      {"4 bits, top-down", {4, true, false, 40}, formats_test::PalettePicture(13, 6, 16, 2)},
      {"8 bits, bottom-up", {8, false, false, 40}, formats_test::PalettePicture(17, 9, 200, 3)},
      {"8 bits, the first header", {8, false, false, 12}, formats_test::PalettePicture(9, 4, 40, 4)},
      {"16 bits 5-5-5", {16, false, false, 40}, formats_test::TestPicture(11, 7, 5)},
      {"16 bits 5-6-5 masks", {16, false, true, 40}, formats_test::TestPicture(10, 3, 6)},
      {"24 bits, bottom-up", {24, false, false, 40}, formats_test::TestPicture(21, 8, 7)},
      {"24 bits, top-down", {24, true, false, 40}, formats_test::TestPicture(5, 5, 8)},
      {"32 bits, no alpha", {32, false, false, 40}, formats_test::TestPicture(7, 6, 9)},
      {"32 bits, masks and alpha, version 5", {32, false, true, 124}, formats_test::TestPicture(12, 4, 10, true)},
      {"32 bits, masks and alpha, version 4, top-down",
       {32, true, true, 108},
       formats_test::TestPicture(6, 9, 11, true)},
  };
}

// What a 16-bit file keeps of a value: its top `bits` bits, repeated to fill 8.
std::uint8_t Quantised(std::uint8_t value, unsigned bits) {
  const std::uint32_t maximum = (1U << bits) - 1;
  // Rounds to the nearest of the steps instead of dropping the low bits: 200 in 5 bits is (200 *
  // 31 + 127) / 255 = 24, where 200 >> 3 would be 25.
  const std::uint32_t stored = (value * maximum + 127) / 255;
  // The stored bits move to the top and their own highest bits fill the gap below. For 24 in 5
  // bits that is 24 << 3 = 192 with (24 << 6) >> 8 = 6, together 198. In this way 0 stays 0 and
  // the maximum, 31, becomes 255.
  const std::uint32_t wide = (stored << (8 - bits)) | (stored << (16 - 2 * bits) >> 8);
  return static_cast<std::uint8_t>(wide);
}

// Compares with the picture the file was made from, not with another program's reading, so it
// checks the pixels where ImageMagick is missing too.
TEST_F(Decoders, BmpOfEveryKindGivesItsPixels) {
  for (const BmpCase& item : BmpCases()) {
    SCOPED_TRACE(item.name);
    Rgba expected = item.picture;
    const unsigned bits = item.kind.bitsPerPixel;
    // Four bytes a pixel; the fourth, alpha, is left as it is. Only 16-bit files lose precision,
    // so for the other depths the expected pixels are the source's own.
    for (std::size_t at = 0; at < expected.pixels.size(); at += 4) {
      if (bits == 16) {
        expected.pixels[at] = Quantised(expected.pixels[at], 5);
        // With the 5-6-5 masks green has one bit more than red and blue; without masks all three
        // have 5.
        expected.pixels[at + 1] = Quantised(expected.pixels[at + 1], item.kind.masks ? 6 : 5);
        expected.pixels[at + 2] = Quantised(expected.pixels[at + 2], 5);
      }
    }
    EXPECT_TRUE(formats_test::Same(formats_test::Decode(formats_test::Bmp(item.picture, item.kind)), expected));
  }
}

// ImageMagick is a program of the build machine, which a Windows build under wine cannot run.
#if !defined(_WIN32)
TEST_F(Decoders, BmpAsImageMagickReadsIt) {
  NEEDS_CONVERT();
  for (const BmpCase& item : BmpCases()) {
    SCOPED_TRACE(item.name);
    const Bytes file = formats_test::Bmp(item.picture, item.kind);
    Write("picture.bmp", file);
    EXPECT_TRUE(formats_test::Same(formats_test::WithoutHiddenColours(formats_test::Decode(file)),
                                   ImageMagickReading("picture.bmp")));
  }
  // And the kinds ImageMagick writes itself.
  const Rgba picture = formats_test::TestPicture(23, 11, 12, true);
  // The empty list at the end leaves the choice of BMP kind to ImageMagick, for a picture with
  // alpha.
  for (const auto& options : std::vector<std::vector<std::string>>{
           {"-type", "palette", "-compress", "none"}, {"-monochrome"}, {"-define", "bmp:subtype=RGB565"}, {}}) {
    SCOPED_TRACE(::testing::PrintToString(options));
    const Bytes file = Made(picture, options, "made.bmp");
    EXPECT_TRUE(formats_test::Same(formats_test::WithoutHiddenColours(formats_test::Decode(file)),
                                   ImageMagickReading("made.bmp")));
  }
}
#endif

// A BMP header of a 24-bit picture, `width` x `height`, with no rows.
Bytes BmpHeader(std::int32_t width, std::int32_t height, std::uint16_t bits = 24, std::uint32_t compression = 0) {
  // Starts from a valid 1 x 1 file and keeps its first 54 bytes, the 14 of the file header and the
  // 40 of the information header. As no row follows, a case gets its expected message only if the
  // reader checks the header before it looks for pixels.
  Rgba empty{1, 1, Bytes(4, 255)};
  Bytes file = formats_test::Bmp(empty, {24, false, false, 40});
  file.resize(54);
  auto put = [&](std::size_t at, std::uint32_t value, std::size_t count) {
    // BMP numbers are little-endian: 70000 is 0x00011170 and is written as 70 11 01 00. Negative
    // sizes arrive here converted to unsigned, which keeps their two's complement bits.
    for (std::size_t i = 0; i < count; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  put(18, static_cast<std::uint32_t>(width), 4);
  put(22, static_cast<std::uint32_t>(height), 4);
  put(28, bits, 2);
  put(30, compression, 4);
  return file;
}

TEST_F(Decoders, BmpLimitsAndDamage) {
  const Bytes good = formats_test::Bmp(formats_test::TestPicture(8, 8, 13), {24, false, false, 40});
  Bytes badPlanes = good;
  // Each of these changes touches one low byte of a header field: the plane count at 26, the
  // header size at 14, and the offset of the pixels at 10. An offset of 20 points into the 54
  // bytes of headers.
  badPlanes[26] = 2;
  Bytes gappedMask = formats_test::Bmp(formats_test::TestPicture(4, 4, 14), {16, false, true, 40});
  gappedMask[54] = 0x0F;  // red mask 0xF80F: bits apart
  Bytes badHeaderSize = good;
  badHeaderSize[14] = 41;
  Bytes pixelsInHeader = good;
  pixelsInHeader[10] = 20;
  // A negative height means rows stored top-down, so -70000 is reported as 70000, while a negative
  // width is damage. The smallest 32-bit height has no positive counterpart in 32 bits, so its
  // size, 2147483648, must be worked out in a wider or unsigned type. The last case lacks a single
  // byte; rows of 8 * 3 = 24 bytes have no padding, so that byte belongs to a pixel.
  const std::vector<std::pair<Bytes, std::string>> cases{
      {BmpHeader(70000, 20),
       "this BMP image is 70000 x 20 pixels; dotpack reads images up to 65535 pixels wide and high"},
      {BmpHeader(20, -70000),
       "this BMP image is 20 x 70000 pixels; dotpack reads images up to 65535 pixels wide and high"},
      {BmpHeader(20, std::numeric_limits<std::int32_t>::min()),
       "this BMP image is 20 x 2147483648 pixels; dotpack reads images up to 65535 pixels wide and high"},
      {BmpHeader(0, 5), "this BMP image has no pixels (0 x 5 pixels)" + kCorrupted},
      {BmpHeader(-4, 5), "this BMP file's header is damaged (a negative width)" + kCorrupted},
      {BmpHeader(4, 4, 24, 1),
       "this BMP file is run-length compressed (RLE8), which dotpack does not read; convert it first, e.g. with "
       "ImageMagick"},
      {BmpHeader(4, 4, 2),
       "this BMP file is of 2 bits a pixel, which dotpack does not read; convert it first, e.g. "
       "with ImageMagick"},
      {BmpHeader(4, 4, 7), "this BMP file's header is damaged (7 bits a pixel)" + kCorrupted},
      {badPlanes, "this BMP file's header is damaged (2 planes)" + kCorrupted},
      {gappedMask, "this BMP file's header is damaged (its red mask has gaps)" + kCorrupted},
      {pixelsInHeader, "this BMP file's header is damaged (its pixels start inside the header)" + kCorrupted},
      {Bytes(good.begin(), good.begin() + 30), "this BMP file ends early, inside its header" + kCutShort},
      {Bytes(good.begin(), good.end() - 1), "this BMP file ends early, before its last row" + kCutShort},
  };
  for (const auto& [file, message] : cases) EXPECT_EQ(formats_test::FailureOf(file), message);
  // A header size of no version is no BMP file to the detection; the reader refuses it too.
  EXPECT_EQ(formats_test::FailureOf(badHeaderSize), "not an image that dotpack recognises; it reads " +
                                                        formats::ReadFormats() +
                                                        " (convert it first, e.g. with ImageMagick)");
  // Hands the file straight to the reader, past the detection that turned it away above. The
  // constructor itself must throw; reaching the line after it is the failure.
  try {
    formats::BmpPicture picture(std::make_unique<dotsmith::png::MemorySource>(badHeaderSize));
    ADD_FAILURE() << "a header of 41 bytes read";
  } catch (const dotpack::PictureFailure& failure) {
    EXPECT_EQ(std::string(failure.what()), "this BMP file's header is damaged (a header of 41 bytes)" + kCorrupted);
  }
  const Bytes palette = formats_test::Bmp(formats_test::PalettePicture(4, 4, 100, 15), {8, false, false, 40});
  // The palette starts at byte 54 and has four bytes per colour, so a cut at 100 falls in the
  // middle of its twelfth entry.
  EXPECT_EQ(formats_test::FailureOf(Bytes(palette.begin(), palette.begin() + 100)),
            "this BMP file ends early, inside its palette" + kCutShort);
}

// Every cut of a small file fails, and in its second half says that the file ends early.
void EveryCutSaysSo(const Bytes& file, const std::string& endsEarly) {
  // Begins at one byte and stops one short of the whole file. Short cuts may fail with different
  // messages, for instance as a file not recognised at all, so only the later half is held to one
  // wording. That needs a file whose headers and tables end before its middle. Every cut is a full
  // decoding, so the file should be small.
  for (std::size_t length = 1; length < file.size(); ++length) {
    const std::string message =
        formats_test::FailureOf(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length)));
    // FailureOf gives an empty string when the file decodes, so an empty message here means that a
    // cut went unnoticed.
    EXPECT_FALSE(message.empty()) << "cut at " << length;
    if (length >= file.size() / 2) {
      EXPECT_EQ(message, endsEarly) << "cut at " << length;
    }
  }
}

TEST_F(Decoders, BmpCutAnywhere) {
  // Rows of 9 * 3 = 27 bytes are padded to 28, which makes 54 + 9 * 28 = 306 bytes; the half, 153,
  // is well past the header. The longest cut loses only the last row's padding byte, and that must
  // fail too.
  EveryCutSaysSo(formats_test::Bmp(formats_test::TestPicture(9, 9, 16), {24, false, false, 40}),
                 "this BMP file ends early, before its last row" + kCutShort);
}

// ---- JPEG, GIF and WebP: where the build has their libraries.

#if DOTPACK_READS_JPEG

TEST_F(Decoders, JpegAsImageMagickReadsIt) {
  NEEDS_CONVERT();
  // Neither 37 nor 21 is a multiple of 8, so the last blocks of each row and column are only
  // partly inside the picture. The options cover progressive files, chroma at half size both ways,
  // a single grey component, and chroma at full size.
  const Rgba picture = formats_test::TestPicture(37, 21, 17);
  for (const auto& options : std::vector<std::vector<std::string>>{{"-quality", "90"},
                                                                   {"-interlace", "plane"},
                                                                   {"-sampling-factor", "4:2:0"},
                                                                   {"-colorspace", "gray"},
                                                                   {"-sampling-factor", "1x1", "-quality", "100"}}) {
    SCOPED_TRACE(::testing::PrintToString(options));
    const Bytes file = Made(picture, options, "made.jpg");
    EXPECT_TRUE(formats_test::Same(formats_test::Decode(file), ImageMagickReading("made.jpg")));
  }
}

TEST_F(Decoders, JpegDecodesAtTheEighthThatStaysAboveTheFit) {
  NEEDS_CONVERT();
  // Smooth, so that a block's average stands for it.
  Rgba smooth{200, 120, {}};
  for (std::uint32_t y = 0; y < 120; ++y) {
    for (std::uint32_t x = 0; x < 200; ++x) {
      // No channel wraps around: x ends at 199, 2 * y at 238, and the third at 100 + 318 / 4 =
      // 179. A wrap would make a hard edge, which the comparison of averages below could not
      // tolerate.
      smooth.pixels.insert(smooth.pixels.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(2 * y),
                                                 static_cast<std::uint8_t>(100 + (x + y) / 4), 255});
    }
  }
  const Bytes file = Made(smooth, {"-quality", "85"}, "big.jpg");
  // The fit's size -> the size decoded: ceil(200 * M / 8) x ceil(120 * M / 8), M the least that reaches it.
  const std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>> cases{
      {25, 15, 25, 15},   {24, 10, 25, 15},   {26, 15, 50, 30},     {50, 40, 75, 45},    {100, 60, 100, 60},
      {101, 10, 125, 75}, {199, 1, 200, 120}, {200, 120, 200, 120}, {400, 400, 200, 120}};
  // Both sides must be reached. For a fit of 50 x 40, M = 2 gives 50 x 30, too low, so M = 3 gives
  // 75 x 45; for 101 x 10, M = 4 gives a width of 100, one short, so M = 5 gives 125 x 75. A fit
  // larger than the picture stops at M = 8, the full size, and is never enlarged.
  for (const auto& [fitWidth, fitHeight, width, height] : cases) {
    SCOPED_TRACE(::testing::Message() << fitWidth << " x " << fitHeight);
    const Rgba decoded = formats_test::Decode(file, std::pair{fitWidth, fitHeight});
    EXPECT_EQ(decoded.width, width);
    EXPECT_EQ(decoded.height, height);
  }
  // A quarter: near the average of each 4 x 4 block of the whole picture, as
  // libjpeg's scaled transform gives it.
  const Rgba quarter = formats_test::Decode(file, std::pair{50u, 30u});
  const Rgba whole = formats_test::Decode(file);
  Rgba averaged{50, 30, {}};
  for (std::uint32_t y = 0; y < 30; ++y) {
    for (std::uint32_t x = 0; x < 50; ++x) {
      for (std::size_t c = 0; c < 4; ++c) {
        unsigned sum = 0;
        // i % 4 and i / 4 walk the 16 pixels of the block whose corner is (4 * x, 4 * y). Adding 8
        // before dividing by 16 rounds to the nearest value.
        for (std::uint32_t i = 0; i < 16; ++i) sum += whole.At(4 * x + i % 4, 4 * y + i / 4)[c];
        averaged.pixels.push_back(static_cast<std::uint8_t>((sum + 8) / 16));
      }
    }
  }
  // The 6 is the difference allowed: the scaled transform works from the coefficients, not from
  // the finished pixels, so it only comes near their average.
  EXPECT_TRUE(formats_test::Same(quarter, averaged, 6));
}

TEST_F(Decoders, JpegLimitsAndDamage) {
  NEEDS_CONVERT();
  const Bytes file = Made(formats_test::TestPicture(16, 16, 19), {"-quality", "80"}, "made.jpg");
  const Bytes progressive = Made(formats_test::TestPicture(16, 16, 19), {"-interlace", "plane"}, "made.jpg");
  // The frame header (SOF0): its height and width follow the marker, length and precision.
  auto withSize = [&](std::uint16_t width, std::uint16_t height) {
    Bytes copy = file;
    // Starts after the two-byte start-of-image marker, and at + 9 < size keeps the last byte
    // written, at + 8, inside the file.
    for (std::size_t at = 2; at + 9 < copy.size(); ++at) {
      if (copy[at] == 0xFF && copy[at + 1] == 0xC0) {
        // JPEG numbers are big-endian, and the height comes before the width.
        copy[at + 5] = static_cast<std::uint8_t>(height >> 8);
        copy[at + 6] = static_cast<std::uint8_t>(height);
        copy[at + 7] = static_cast<std::uint8_t>(width >> 8);
        copy[at + 8] = static_cast<std::uint8_t>(width);
        return copy;
      }
    }
    ADD_FAILURE() << "no frame header";
    return copy;
  };
  // The first quantisation table's number (DQT: marker, length, then precision and number).
  Bytes badTable = file;
  Bytes twelveBits = file;
  for (std::size_t at = 2; at + 4 < file.size(); ++at) {
    // The search reads `file` while the changes go into the copies, so an edit cannot affect a
    // later match. 0x07 means 8-bit entries for table 7, but JPEG has only tables 0 to 3. The
    // frame header's byte at the same distance is the sample precision, normally 8.
    if (file[at] == 0xFF && file[at + 1] == 0xDB) badTable[at + 4] = 0x07;
    if (file[at] == 0xFF && file[at + 1] == 0xC0) twelveBits[at + 4] = 12;
  }
  // 65535 fits the 16-bit field and the general limit of dotpack, but exceeds the 65500 that
  // libjpeg accepts, so JPEG has a limit and a message of its own.
  EXPECT_EQ(formats_test::FailureOf(withSize(65535, 16)),
            "this JPEG image is 65535 x 16 pixels; dotpack reads JPEG images up to 65500 pixels wide and high");
  EXPECT_EQ(formats_test::FailureOf(withSize(16, 0)), "this JPEG image has no pixels (16 x 0 pixels)" + kCorrupted);
  EXPECT_EQ(formats_test::FailureOf(badTable),
            "this JPEG file is damaged (libjpeg says: Bogus DQT index 7)" + kCorrupted);
  EXPECT_EQ(
      formats_test::FailureOf(twelveBits),
      "this JPEG file is of a kind that libjpeg does not read (libjpeg says: Unsupported JPEG data precision 12); "
      "convert it first, e.g. with ImageMagick");
  // A progressive file spreads each pixel's data over several scans, so nothing is final until the
  // coefficients of the whole picture have been held in memory.
  EXPECT_EQ(formats_test::FailureOf(progressive, Refuse),
            "not enough memory to decode this JPEG image of 16 x 16 pixels (1 MiB at once); close other programs, or "
            "make the image smaller");
  EXPECT_EQ(formats_test::FailureOf(file, Refuse), "") << "a baseline JPEG is read a row at a time";
  EveryCutSaysSo(file, "this JPEG file ends early, before its last row" + kCutShort);
}

#endif

#if DOTPACK_READS_GIF
TEST_F(Decoders, GifFirstFrameOnItsScreenAsImageMagickShowsIt) {
  NEEDS_CONVERT();
  const Rgba picture = formats_test::PalettePicture(29, 13, 60, 20);
  const Rgba withAlpha = formats_test::TestPicture(29, 13, 21, true);
  struct Case {
    const char* name;
    Rgba picture;
    std::vector<std::string> options;
  };
  // The repaged frames test placement. The 29 x 13 frame at 6,9 covers columns 6 to 34 and rows 9
  // to 21 of the 40 x 30 screen, and the rest must be filled in. At 5,4 on a 20 x 10 screen only
  // its first 15 columns and 6 rows show. The last case puts a negated copy behind the first
  // frame, which must not be the one decoded.
  const std::vector<Case> cases{
      {"plain", picture, {}},
      {"interlaced", picture, {"-interlace", "line"}},
      {"transparency", withAlpha, {"-colors", "64"}},
      {"a frame inside a larger screen", picture, {"-repage", "40x30+6+9"}},
      {"an interlaced frame cut by the screen", picture, {"-interlace", "line", "-repage", "20x10+5+4"}},
      {"the first of two frames", picture, {"(", "+clone", "-negate", ")"}},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    const Bytes file = Made(item.picture, item.options, "made.gif");
    // The [0] makes ImageMagick read the first frame alone, as the decoder does.
    EXPECT_TRUE(formats_test::Same(formats_test::WithoutHiddenColours(formats_test::Decode(file)),
                                   formats_test::WithoutHiddenColours(ImageMagickReading("made.gif[0]"))));
  }
}

TEST_F(Decoders, GifLimitsAndDamage) {
  NEEDS_CONVERT();
  const Bytes file = Made(formats_test::PalettePicture(20, 20, 100, 22), {}, "made.gif");
  const Bytes interlaced = Made(formats_test::PalettePicture(20, 20, 100, 22), {"-interlace", "line"}, "made.gif");
  Bytes noScreen = file;
  noScreen[6] = noScreen[7] = 0;  // the screen's width
  // 13 bytes are the 6 of the signature and the 7 of the screen descriptor; 3 * 128 are the colour
  // table's, three bytes a colour.
  Bytes noFrame(file.begin(), file.begin() + 13 + 3 * 128);
  noFrame.push_back(0x3B);  // the trailer straight after the screen and its colour table
  // The top bit says that there is a global table, and the low three bits, 6, give its size as
  // 2^(6 + 1) = 128, the power of two that holds 100 colours. The mask leaves out the bits that do
  // not matter here.
  EXPECT_EQ(file[10] & 0x87, 0x86) << "a global table of 128 colours, as the cuts below assume";
  EXPECT_EQ(formats_test::FailureOf(noScreen), "this GIF image has no pixels (0 x 20 pixels)" + kCorrupted);
  EXPECT_EQ(formats_test::FailureOf(noFrame), "this GIF file has no frame, only its header" + kCorrupted);
  // Interlaced rows are stored out of order, so the frame must be held whole before its second row
  // can be given out.
  EXPECT_EQ(formats_test::FailureOf(interlaced, Refuse),
            "not enough memory to decode this GIF image of 20 x 20 pixels (1 MiB at once); close other programs, or "
            "make the image smaller");
  EXPECT_EQ(formats_test::FailureOf(file, Refuse), "") << "a frame that is not interlaced is read a row at a time";
  // A GIF ends with an empty data block and the trailer, one byte each, after the last pixel's
  // data. Leaving both off makes even the longest cut lose some of the image data.
  EveryCutSaysSo(Bytes(file.begin(), file.end() - 2),
                 "this GIF file ends early, before the last row of its first frame" + kCutShort);
}

#endif

#if DOTPACK_READS_WEBP
TEST_F(Decoders, WebpAsImageMagickReadsIt) {
  NEEDS_CONVERT();
  const Rgba picture = formats_test::TestPicture(33, 17, 23, true);
  for (const auto& options : std::vector<std::vector<std::string>>{
           {"-quality", "80"}, {"-define", "webp:lossless=true"}, {"-alpha", "off", "-quality", "50"}}) {
    SCOPED_TRACE(::testing::PrintToString(options));
    const Bytes file = Made(picture, options, "made.webp");
    EXPECT_TRUE(formats_test::Same(formats_test::WithoutHiddenColours(formats_test::Decode(file)),
                                   ImageMagickReading("made.webp")));
  }
}

TEST_F(Decoders, WebpLimitsAndDamage) {
  NEEDS_CONVERT();
  const Bytes file = Made(formats_test::TestPicture(64, 48, 24), {"-quality", "80"}, "made.webp");
  // The start code of the VP8 key frame, after RIFF, VP8 and the frame tag.
  Bytes damaged = file;
  // The offset below holds only for a file whose first chunk is plain lossy data, hence a picture
  // without alpha and an ASSERT that stops the test otherwise. The RIFF header takes 12 bytes, the
  // chunk's name and size 8, the frame tag 3, so the start code begins at 23.
  ASSERT_EQ(std::string(file.begin() + 12, file.begin() + 16), "VP8 ");
  damaged[23] = 0;
  // Unlike JPEG and GIF, no kind of WebP file is expected here to get by without the memory for a
  // whole picture.
  EXPECT_EQ(formats_test::FailureOf(file, Refuse),
            "not enough memory to decode this WebP image of 64 x 48 pixels (1 MiB at once); close other programs, or "
            "make the image smaller");
  EXPECT_EQ(formats_test::FailureOf(damaged), "this WebP file is damaged" + kCorrupted);
  // libwebp's lossy decoder needs not the last byte (padding, or the coder's last bits).
  EveryCutSaysSo(Bytes(file.begin(), file.end() - 1), "this WebP file ends early, before its last row" + kCutShort);
}

#endif

}  // namespace
