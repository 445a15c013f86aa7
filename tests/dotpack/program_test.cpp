// dotpack as a user runs it, on PNG files built by the tests: Dotsmith's bits
// by default, the colour rules on real files, files beside the inputs, the
// failures, and the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <regex>

#include "tests/dotpack/display_ram.h"
#include "tests/support/crafted_corpus.h"
#include "tests/support/png_builder.h"
#include "tests/support/run_program.h"
#include "tests/support/system_text.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using testing_support::Bytes;
using testing_support::PngBuilder;
using testing_support::ProgramResult;
using testing_support::SampleImage;

// Both paths come from macros that the build must define. Dotsmith is run as the reference:
// several tests take their expected bits or failure class from what it writes.
const fs::path kDotpack = DOTPACK_PROGRAM;
const fs::path kDotsmith = DOTSMITH_PROGRAM;

// pixels[y][x]
using Pixels = std::vector<std::vector<bool>>;

// The standard fixes the sequence of minstd_rand, so the same width, height and seed give the same
// picture on each call. Tests rely on this to rebuild a picture for the expected bits instead of
// keeping the first one.
Pixels RandomPixels(std::uint32_t width, std::uint32_t height, unsigned seed) {
  std::minstd_rand random(seed);
  Pixels pixels(height, std::vector<bool>(width));
  for (auto& row : pixels) {
    for (std::size_t x = 0; x < row.size(); ++x) row[x] = (random() & 1U) != 0;
  }
  return pixels;
}

// 8-bit truecolour: a set pixel a random colour that is not black, a clear one black.
Bytes PngOf(const Pixels& pixels, unsigned seed = 5) {
  // The seed here picks colours only and is separate from the one that picked the pixels. The bits
  // expected under the default rule do not depend on it, since that rule asks only whether a pixel
  // is black.
  std::minstd_rand random(seed);
  // The width is taken from the first row, so the picture needs at least one row, and at() throws
  // on an empty one. The other rows must be as long as the first.
  auto image = SampleImage::Filled(static_cast<std::uint32_t>(pixels.at(0).size()),
                                   static_cast<std::uint32_t>(pixels.size()), 8, 2);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      if (!pixels[y][x]) continue;
      for (unsigned c = 0; c < 3; ++c) image.At(x, y, c) = static_cast<std::uint32_t>(random() % 256);
      // Three random channels can all be 0, which would turn a set pixel black. Setting the lowest
      // bit of one channel makes it at least 1, so 0, 0, 0 becomes for example 0, 1, 0.
      image.At(x, y, static_cast<unsigned>(random() % 3)) |= 1U;
    }
  }
  return PngBuilder::Encode(image);
}

// Rows of ceil(width / 8) bytes, the leftmost pixel in the high bit.
Bytes MsbRows(const Pixels& pixels) {
  Bytes bytes;
  for (const auto& row : pixels) {
    const std::size_t start = bytes.size();
    // The new bytes start as zero, so clear pixels and the unused low bits at the end of a row
    // need no writing. A row of 37 pixels takes 5 bytes, and its last pixel, x = 36, is bit 0x08
    // of byte 4; the next row starts on a fresh byte.
    bytes.resize(start + (row.size() + 7) / 8);
    for (std::size_t x = 0; x < row.size(); ++x) {
      if (row[x]) bytes[start + x / 8] = static_cast<std::uint8_t>(bytes[start + x / 8] | (0x80U >> (x % 8)));
    }
  }
  return bytes;
}

Bytes AsBytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// The values of a C array, as bytes.
Bytes ArrayValues(const std::string& text) {
  Bytes values;
  const std::regex value("0x([0-9A-Fa-f]{2})");
  // Starting at the first brace keeps digits in comments or declarations before the array out of
  // the result. Without a brace, find gives npos and substr throws. The text is kept in a named
  // string because the regex iterators point into it while the loop runs.
  const std::string body = text.substr(text.find('{'));
  for (auto it = std::sregex_iterator(body.begin(), body.end(), value); it != std::sregex_iterator(); ++it) {
    values.push_back(static_cast<std::uint8_t>(std::stoul((*it)[1].str(), nullptr, 16)));
  }
  return values;
}

// GoogleTest builds a new fixture object for each test, so each has a scratch folder of its own
// and file names such as logo.png can recur between tests. Programs are run with that folder,
// which is why the arguments and the expected messages hold bare names.
class Dotpack : public ::testing::Test {
protected:
  ProgramResult Run(const std::vector<std::string>& arguments) {
    return testing_support::RunProgram(kDotpack, arguments, Dir());
  }
  void Write(const std::string& name, const Bytes& bytes) { testing_support::WriteFile(Dir() / name, bytes); }
  std::string Read(const std::string& name) { return testing_support::ReadFile(Dir() / name); }
  // Nothing but `names` in the scratch folder: no temporary left behind.
  void ExpectOnly(std::vector<std::string> names) {
    // Directory entries come in no set order, so both lists are sorted before they are compared.
    // The names are taken by value so that sorting leaves the caller's list alone. An extra file
    // fails the check just as a missing one does.
    std::vector<std::string> present;
    for (const auto& entry : fs::directory_iterator(Dir())) present.push_back(entry.path().filename().string());
    std::sort(present.begin(), present.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(present, names);
  }
  [[nodiscard]] const fs::path& Dir() const { return scratch_.Path(); }

private:
  testing_support::ScratchDirectory scratch_;
};

TEST_F(Dotpack, DefaultsGiveDotsmithsBitsForEveryCraftedFile) {
  std::vector<std::string> names;
  for (const auto& file : testing_support::CraftedCorpus()) {
    Write(file.name + ".png", file.bytes);
    names.push_back(file.name + ".png");
  }
  // Quiet: many of these are one pixel, every bit set or none, which would be warned about.
  std::vector<std::string> arguments{"--format=bin", "--quiet"};
  // All the files go through one run, so state carried over from one input to the next would show
  // as a difference from Dotsmith, which is started afresh for each file below.
  arguments.insert(arguments.end(), names.begin(), names.end());
  const auto result = Run(arguments);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const auto dotsmith = testing_support::RunProgram(kDotsmith, {name}, Dir());
    // Dotsmith reports a failure on standard output, so an empty one is required before its array
    // is read.
    ASSERT_EQ(dotsmith.out, "");
    // The 4 is the length of ".png", added to each name above. The two programs write to different
    // extensions, .bin and .c, so neither result overwrites the other.
    const std::string stem = name.substr(0, name.size() - 4);
    EXPECT_EQ(AsBytes(Read(stem + ".bin")), ArrayValues(Read(stem + ".c")));
  }
}

TEST_F(Dotpack, TheDefaultCArrayHoldsTheSameBitsAsDotsmiths) {
  const Pixels pixels = RandomPixels(37, 11, 3);
  Write("logo.png", PngOf(pixels));
  ASSERT_EQ(Run({"-o", "out.c", "logo.png"}).status, 0);
  EXPECT_EQ(ArrayValues(Read("out.c")), MsbRows(pixels));
  // The array length is checked by hand: 37 pixels need 5 bytes a row, and 11 rows make 55. The
  // array name is the input's stem, not that of out.c.
  EXPECT_NE(Read("out.c").find("unsigned char logo[55] = {"), std::string::npos) << Read("out.c");
}

TEST_F(Dotpack, PagesAreWhatADisplayControllerNeeds) {
  // A page is eight rows high, so the sizes cover a last page that is partly filled, 70 = 8 * 8 +
  // 6 and 13 = 8 + 5, and one page filled exactly. The width also serves as the seed.
  for (const auto& [width, height] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{131, 70}, {7, 13}, {8, 8}}) {
    SCOPED_TRACE(::testing::Message() << width << " x " << height);
    const Pixels pixels = RandomPixels(width, height, width);
    Write("oled.png", PngOf(pixels));
    const auto result = Run({"--layout=pages", "--format=bin", "oled.png"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(AsBytes(Read("oled.bin")), dotpack_test::DisplayRamWrites(pixels));
  }
}

TEST_F(Dotpack, ColourRulesOnTheFilesColours) {
  // 16-bit RGBA: the rules see the high bytes; alpha comes from the file.
  auto image = SampleImage::Filled(6, 1, 16, 6);
  const std::vector<std::array<std::uint32_t, 4>> pixels{{0x00FF, 0x00FF, 0x00FF, 0xFFFF},   // black to the rules
                                                         {0x6400, 0x6400, 0x6400, 0xFFFF},   // grey 100
                                                         {0x6500, 0x6500, 0x6500, 0xFFFF},   // grey 101
                                                         {0xFFFF, 0xFFFF, 0xFFFF, 0x0000},   // transparent white
                                                         {0x0000, 0x0000, 0x0000, 0x0000},   // transparent black
                                                         {0xFF00, 0x0000, 0x0000, 0xFFFF}};  // red: luma 76.245
  for (std::uint32_t x = 0; x < 6; ++x) {
    for (unsigned c = 0; c < 4; ++c) image.At(x, 0, c) = pixels[x][c];
  }
  Write("rgba.png", PngBuilder::Encode(image));
  struct Case {
    std::vector<std::string> options;
    std::uint8_t bits;  // the six pixels in the high bits
  };
  // The six pixels, left to right, fill the bits from 0x80 down. By default the two greys, the
  // transparent white and the red are set: 0111 01, or 0x74. At threshold 101 grey 100 and red
  // drop out, leaving 0011 00, or 0x30. Over white with that threshold the bits are 0011 10;
  // inverted they are 1100 01, or 0xC4, so inversion must leave the two padding bits clear.
  const std::vector<Case> cases{
      {{}, 0x74},  // Dotsmith's rule: alpha ignored
      {{"--threshold=101"}, 0x30},
      {{"--threshold=76"}, 0x74},
      {{"--threshold=77"}, 0x70},
      {{"--alpha-over=black"}, 0x64},
      {{"--alpha-over=white"}, 0x7C},
      {{"--alpha-over=white", "--threshold=101"}, 0x38},
      {{"--alpha-over=white", "--threshold=101", "--invert"}, 0xC4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"--format=bin", "rgba.png"});
    const auto result = Run(arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(AsBytes(Read("rgba.bin")), Bytes{c.bits});
  }
}

TEST_F(Dotpack, TransparencyOfAPaletteAndInterlacedFilesGiveTheSameRows) {
  // Index 0 white but transparent, 1 black, 2 grey 200 half covered.
  auto image = SampleImage::Filled(9, 9, 8, 3);
  for (std::uint32_t y = 0; y < 9; ++y) {
    for (std::uint32_t x = 0; x < 9; ++x) image.At(x, y) = (x + y) % 3;
  }
  // Both files hold the same pixels, palette and transparency and differ in interlacing alone, so
  // a difference in the output can only come from how the rows are put back together. The row
  // filters vary too, so undoing them is exercised in both.
  const auto file = [&image](bool interlaced) {
    PngBuilder builder;
    builder.Header(9, 9, 8, 3, interlaced ? 1 : 0).Palette({{255, 255, 255}, {0, 0, 0}, {200, 200, 200}});
    builder.Chunk("tRNS", {0, 255, 128});
    return builder
        .ImageData(
            testing_support::Compress(testing_support::Scanlines(image, interlaced, testing_support::CyclingFilters())))
        .End()
        .Data();
  };
  Write("plain.png", file(false));
  Write("adam7.png", file(true));
  const auto result = Run({"--alpha-over=black", "--threshold=100", "--format=bin", "plain.png", "adam7.png"});
  ASSERT_EQ(result.status, 0) << result.err;
  Pixels expected(9, std::vector<bool>(9));
  for (std::uint32_t y = 0; y < 9; ++y) {
    // Only index 2 can reach the threshold: index 0 is fully transparent and becomes the black
    // behind it, and index 1 is black itself. The blend of 100.4 counts as 100, which just meets
    // the threshold of 100.
    for (std::uint32_t x = 0; x < 9; ++x) expected[y][x] = (x + y) % 3 == 2;  // 200 * 128 / 255 = 100.4
  }
  EXPECT_EQ(AsBytes(Read("plain.bin")), MsbRows(expected));
  // The first file has been checked against hand-made rows, so comparing the interlaced one with
  // it is enough.
  EXPECT_EQ(Read("adam7.bin"), Read("plain.bin"));
}

// The pixel at (x, y) of the picture turned clockwise by `quarters`, then mirrored.
Pixels Turned(const Pixels& pixels, int quarters, const std::string& flip) {
  Pixels out = pixels;
  for (int q = 0; q < quarters; ++q) {
    const std::size_t height = out.size();
    const std::size_t width = out[0].size();
    Pixels turned(width, std::vector<bool>(height));
    for (std::size_t y = 0; y < width; ++y) {
      // A clockwise quarter makes the left column, read from the bottom up, the top row: the pixel
      // at turned[0][0] is out[height - 1][0]. The sides swap, so 13 x 7 becomes 7 x 13.
      for (std::size_t x = 0; x < height; ++x) turned[y][x] = out[height - 1 - x][y];
    }
    out = turned;
  }
  // Mirroring comes after the turn, and the order matters: a quarter turn followed by a horizontal
  // flip differs from the flip followed by the turn.
  if (flip == "horizontal") {
    for (auto& row : out) std::reverse(row.begin(), row.end());
  }
  if (flip == "vertical") std::reverse(out.begin(), out.end());
  return out;
}

TEST_F(Dotpack, TurnedAndMirroredTheBitsAreDotsmithsMoved) {
  const Pixels pixels = RandomPixels(13, 7, 4);
  Write("pic.png", PngOf(pixels));
  for (const int quarters : {0, 1, 2, 3}) {
    for (const std::string flip : {"", "horizontal", "vertical"}) {
      // Without a turn or a flip there is nothing to move, which leaves 11 of the 12 combinations.
      // A rotation of 0 is still passed along with each flip.
      if (quarters == 0 && flip.empty()) continue;
      SCOPED_TRACE(::testing::Message() << quarters << " " << flip);
      std::vector<std::string> arguments{"--format=bin", "--rotate=" + std::to_string(90 * quarters), "pic.png"};
      if (!flip.empty()) arguments.push_back("--flip=" + flip);
      const auto result = Run(arguments);
      ASSERT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(AsBytes(Read("pic.bin")), MsbRows(Turned(pixels, quarters, flip)));
    }
  }
}

// 20 x 10: the left half white, the right half black.
Bytes HalfWhite() {
  auto image = SampleImage::Filled(20, 10, 8, 0);
  for (std::uint32_t y = 0; y < 10; ++y) {
    for (std::uint32_t x = 0; x < 10; ++x) image.At(x, y) = 255;
  }
  return PngBuilder::Encode(image);
}

// Rows of '#' and '.' from MSB rows of `width` pixels.
std::string Drawn(const Bytes& bytes, std::uint32_t width) {
  std::string text;
  const std::size_t stride = (width + 7) / 8;
  // The width must be that of the output picture, since the row length in bytes is worked out from
  // it. Bits past the width are not drawn, so this text cannot show a wrong padding bit; tests
  // that compare bytes do.
  for (std::size_t y = 0; y * stride < bytes.size(); ++y) {
    if (y != 0) text += ' ';
    for (std::uint32_t x = 0; x < width; ++x) text += (bytes[y * stride + x / 8] >> (7 - x % 8)) & 1U ? '#' : '.';
  }
  return text;
}

TEST_F(Dotpack, FittedToASizeByEachFitAlignmentAndBackground) {
  Write("half.png", HalfWhite());
  struct Case {
    std::vector<std::string> options;
    std::string drawn;  // 8 x 6
  };
  // The source is 20 x 10, so containing it gives 8 x 4 with two spare rows. Covering gives 12 x 6
  // with white in columns 0 to 5: centred, columns 2 to 9 show, four of them white; to the right,
  // columns 4 to 11 show, two of them white. Unscaled and centred, columns 6 to 13 show, again
  // four white. A clockwise quarter brings the white left half to the top.
  const std::vector<Case> cases{
      {{}, "........ ####.... ####.... ####.... ####.... ........"},
      {{"--align=top"}, "####.... ####.... ####.... ####.... ........ ........"},
      {{"--align=bottom", "--background=white"}, "######## ######## ####.... ####.... ####.... ####...."},
      {{"--fit=stretch"}, "####.... ####.... ####.... ####.... ####.... ####...."},
      {{"--fit=cover"}, "####.... ####.... ####.... ####.... ####.... ####...."},  // 12 x 6, 2 cut each side
      {{"--fit=cover", "--align=right"}, "##...... ##...... ##...... ##...... ##...... ##......"},
      {{"--fit=none"}, "####.... ####.... ####.... ####.... ####.... ####...."},  // 6 columns cut left
      {{"--fit=none", "--align=top-left"}, "######## ######## ######## ######## ######## ########"},
      {{"--rotate=90", "--fit=stretch"}, "######## ######## ######## ........ ........ ........"},
      {{"--flip=horizontal"}, "........ ....#### ....#### ....#### ....#### ........"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"--size=8x6", "--format=bin", "--quiet", "half.png"});
    const auto result = Run(arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Drawn(AsBytes(Read("half.bin")), 8), c.drawn);
  }
}

TEST_F(Dotpack, ShrunkThinLinesSurviveAndPixelArtGrowsExactly) {
  // One-pixel white lines on black, a row and a column, shrunk threefold:
  // a third of the light each, which is above mid grey in linear light.
  auto lines = SampleImage::Filled(30, 12, 8, 2);
  for (std::uint32_t x = 0; x < 30; ++x) {
    for (unsigned c = 0; c < 3; ++c) lines.At(x, 4, c) = 255;
  }
  for (std::uint32_t y = 0; y < 12; ++y) {
    for (unsigned c = 0; c < 3; ++c) lines.At(16, y, c) = 255;
  }
  Write("lines.png", PngBuilder::Encode(lines));
  // Row 4 falls in output row 1 and column 16 in output column 5. A third of full light is about
  // 156 on the sRGB scale and passes 128, whereas averaging the stored values would give 85 and
  // lose both lines.
  ASSERT_EQ(Run({"--size=10x4", "--threshold=128", "--format=bin", "lines.png"}).status, 0);
  EXPECT_EQ(Drawn(AsBytes(Read("lines.bin")), 10), ".....#.... ########## .....#.... .....#....");

  const Pixels art = RandomPixels(7, 5, 8);
  Write("art.png", PngOf(art));
  // With whole factors each source pixel must become a plain block of factor x factor. No
  // threshold is given, so a set bit needs only a colour that is not black; blending across an
  // edge would therefore light pixels that belong to a clear block.
  for (const std::uint32_t factor : {2U, 3U}) {
    SCOPED_TRACE(factor);
    const std::string size = std::to_string(7 * factor) + "x" + std::to_string(5 * factor);
    ASSERT_EQ(Run({"--size=" + size, "--format=bin", "art.png"}).status, 0);
    Pixels big(5 * factor, std::vector<bool>(7 * factor));
    for (std::uint32_t y = 0; y < big.size(); ++y) {
      for (std::uint32_t x = 0; x < big[y].size(); ++x) big[y][x] = art[y / factor][x / factor];
    }
    EXPECT_EQ(AsBytes(Read("art.bin")), MsbRows(big));
  }
}

// 64 x 32 RGBA: transparent black around a black 32 x 16 box with a half-transparent rim.
Bytes TransparentLogo() {
  auto image = SampleImage::Filled(64, 32, 8, 6);
  for (std::uint32_t y = 8; y < 24; ++y) {
    for (std::uint32_t x = 16; x < 48; ++x) image.At(x, y, 3) = (y == 8 || x == 16) ? 100 : 255;
  }
  return PngBuilder::Encode(image);
}

TEST_F(Dotpack, ATransparentLogoIsWarnedAboutAndMasked) {
  Write("logo.png", TransparentLogo());
  // Dark art on transparency is all black to Dotsmith's rule.
  const auto plain = Run({"--format=bin", "logo.png"});
  // A warning does not change the exit status: the bitmap is written and the run counts as a
  // success.
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(AsBytes(Read("logo.bin")), Bytes(8 * 32, 0));
  EXPECT_EQ(plain.err,
            "dotpack: logo.png: warning: no bit is set: every pixel is black; for dark art on a transparent background "
            "try --alpha-mask, else --invert\n");
  // With a threshold the rule is no longer "not black", so the warning has to give the other
  // reason, the transparent parts, and must not claim that each pixel is black.
  const auto seen = Run({"--format=bin", "--threshold=50", "logo.png"});
  EXPECT_EQ(seen.err,
            "dotpack: logo.png: warning: no bit is set: the picture has transparent parts: --alpha-mask sets a bit "
            "where it is opaque\n");
  EXPECT_EQ(Run({"--format=bin", "--quiet", "logo.png"}).err, "");

  const auto masked = Run({"--alpha-mask", "--format=bin", "logo.png"});
  EXPECT_EQ(masked.err, "");
  Pixels box(32, std::vector<bool>(64));
  // The box starts one row and one column further in than the drawn shape, because the rim's
  // opacity of 100 lies below the middle and stays clear.
  for (std::uint32_t y = 9; y < 24; ++y) {
    for (std::uint32_t x = 17; x < 48; ++x) box[y][x] = true;
  }
  EXPECT_EQ(AsBytes(Read("logo.bin")), MsbRows(box));
  // Shrunk fourfold, each output pixel is the mean opacity of 4 x 4: the rim's
  // blocks are 216 along an edge and 187 at the corner, above the middle.
  ASSERT_EQ(Run({"--alpha-mask", "--size=16x8", "--format=bin", "logo.png"}).status, 0);
  // The box covers output columns 4 to 11 and rows 2 to 5. An edge block has 4 rim pixels, (12 *
  // 255 + 4 * 100) / 16 = 216, and the corner block has 7, (9 * 255 + 7 * 100) / 16 = 187. At the
  // default all are set; at 190 below, only the corner drops out.
  EXPECT_EQ(Drawn(AsBytes(Read("logo.bin")), 16),
            "................ ................ ....########.... ....########.... ....########.... ....########.... "
            "................ ................");
  ASSERT_EQ(Run({"--alpha-mask=190", "--size=16x8", "--format=bin", "--quiet", "logo.png"}).status, 0);
  EXPECT_EQ(Drawn(AsBytes(Read("logo.bin")), 16),
            "................ ................ .....#######.... ....########.... ....########.... ....########.... "
            "................ ................");
}

TEST_F(Dotpack, ALargePictureIsWarnedAboutUnlessASizeIsGiven) {
  Write("big.png", PngOf(RandomPixels(512, 256, 6)));
  const auto unsized = Run({"--format=bin", "big.png"});
  EXPECT_EQ(unsized.status, 0);
  // 512 pixels are 64 bytes, times 256 rows. The sized run below gives 16 bytes times 64 rows, or
  // 1024, which also shows that the earlier big.bin was replaced and not merely written over at
  // its start.
  EXPECT_EQ(Read("big.bin").size(), 16384U);
  EXPECT_EQ(unsized.err,
            "dotpack: big.png: warning: the bitmap is 512x256, larger than the small displays it is likely for "
            "(400x300 at most); --size=WxH fits it to the display\n");
  const auto sized = Run({"--size=128x64", "--dither=ordered", "--format=bin", "big.png"});
  EXPECT_EQ(sized.status, 0);
  // The source is still 512 x 256, so the warning has to go by the size of the bitmap that is
  // written.
  EXPECT_EQ(sized.err, "");
  EXPECT_EQ(Read("big.bin").size(), 1024U);
}

TEST_F(Dotpack, TransparentPixelsCountForNothingOverABackgroundWhenShrunk) {
  // Transparent white beside opaque black: over black both are black, so
  // their mean is too; averaging colour and opacity apart would give grey.
  auto image = SampleImage::Filled(2, 1, 8, 6);
  for (unsigned c = 0; c < 3; ++c) image.At(0, 0, c) = 255;
  image.At(1, 0, 3) = 255;
  Write("edge.png", PngBuilder::Encode(image));
  for (const auto& [background, bits] :
       std::vector<std::pair<std::string, std::uint8_t>>{{"black", 0x00}, {"white", 0x80}}) {
    // The threshold of 1 is what makes this strict: the faintest grey would set the bit, so over
    // black the mean has to be exactly 0. Over white the transparent half turns white and the mean
    // is well above 1, giving 0x80 for the single pixel.
    ASSERT_EQ(Run({"--alpha-over=" + background, "--threshold=1", "--size=1x1", "--format=bin", "--quiet", "edge.png"})
                  .status,
              0);
    EXPECT_EQ(AsBytes(Read("edge.bin")), Bytes{bits}) << background;
  }
}

// Each input's failure on its own line, worded for people, and the run goes
// on; the class Dotsmith would name stands last.
TEST_F(Dotpack, FailuresAreWordedForPeopleAndTheRunGoesOn) {
  const Bytes good = PngOf(RandomPixels(9, 4, 1));
  Bytes badCrc = good;
  // The signature takes 8 bytes, the chunk's length and type 8 more and the header data 13, so
  // offset 29 is the first byte of the check value.
  badCrc.at(29) ^= 0x01;  // inside IHDR's check value
  const std::vector<std::pair<std::string, Bytes>> files{
      {"short.png", Bytes(good.begin(), good.begin() + 5)},
      {"crc.png", badCrc},
      {"cut.png", Bytes(good.begin(), good.end() - 20)},
  };
  // The inputs that fail come first and the good one last, so good.pbm can exist only if the run
  // carried on past all four failures.
  std::vector<std::string> arguments{"--format=pbm", "missing.png"};
  for (const auto& [name, bytes] : files) {
    Write(name, bytes);
    arguments.push_back(name);
  }
  Write("good.png", good);
  Write("crc.pbm", {'o', 'l', 'd'});  // an existing output of a failing input stays as it was
  arguments.push_back("good.png");
  const auto result = Run(arguments);
  // One failing input is enough for status 1, even though good.png was converted.
  EXPECT_EQ(result.status, 1);
  const std::string damagedCrc =
      "damaged PNG file: a chunk's checksum (CRC) does not match its bytes, or the file ends inside a chunk; copy it "
      "again (EPngInvalidCRC)\n";
  EXPECT_EQ(result.err, "dotpack: missing.png: cannot open it: " + testing_support::MissingFileText() +
                            " (EFOpenError)\n"
                            "dotpack: short.png: not a PNG file: its first bytes are not the PNG signature "
                            "(EPNGInvalidFileHeader)\n"
                            "dotpack: crc.png: " +
                            damagedCrc + "dotpack: cut.png: " + damagedCrc);
  EXPECT_EQ(Read("crc.pbm"), "old");
  // Besides the inputs and the old crc.pbm, only good.pbm may exist: a failed input leaves neither
  // an output nor a partly written one.
  ExpectOnly({"short.png", "crc.png", "cut.png", "good.png", "crc.pbm", "good.pbm"});
}

// With a colour option the rows go down the chain as the file is read: a
// fault after the image data still fails the file with the line it has
// without one, of the class Dotsmith names, and leaves no output.
TEST_F(Dotpack, FailuresAfterTheImageDataAreDotsmithsWithColourOptionsToo) {
  const Bytes good = PngOf(RandomPixels(9, 4, 3));
  constexpr std::size_t kEnd = 12;  // IEND: length, type and check value
  Bytes lateCrc(good.begin(), good.end() - kEnd);
  // The chunk is well formed except for its check value, given as 0. The builder's data opens with
  // the 8-byte signature, which is skipped below so that the chunk can be set between the image
  // data and IEND.
  const Bytes text = PngBuilder().ChunkWithCrc("tEXt", {'a', 0, 'b'}, 0).Data();
  lateCrc.insert(lateCrc.end(), text.begin() + 8, text.end());  // without the signature
  lateCrc.insert(lateCrc.end(), good.end() - kEnd, good.end());
  const std::vector<std::pair<std::string, Bytes>> files{
      {"noend.png", Bytes(good.begin(), good.end() - kEnd)},
      {"cutend.png", Bytes(good.begin(), good.end() - 2)},
      {"latecrc.png", lateCrc},
  };
  for (const auto& [name, bytes] : files) Write(name, bytes);
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--threshold=128"}, {"--dither=floyd-steinberg"}, {"--alpha-over=white"}}) {
    std::vector<std::string> arguments = options;
    arguments.push_back("--format=pbm");
    std::string expected;
    for (const auto& [name, bytes] : files) {
      arguments.push_back(name);
      const std::string line = testing_support::RunProgram(kDotsmith, {name}, Dir()).out;
      // Dotsmith's failure line starts with the class name, followed by a colon. Dotpack puts the
      // same name in brackets at the end of its own line.
      const std::string className = line.substr(0, line.find(':'));
      // This run has no colour option and supplies the line that the run with one must repeat. The
      // lines are joined in the order of the arguments, so the check below also covers the order
      // of the messages.
      const auto bits = Run({"--format=pbm", name});
      EXPECT_TRUE(bits.err.starts_with("dotpack: " + name + ": ")) << bits.err;
      EXPECT_TRUE(bits.err.ends_with(" (" + className + ")\n")) << bits.err << line;
      expected += bits.err;
    }
    const auto result = Run(arguments);
    EXPECT_EQ(result.status, 1) << options[0];
    EXPECT_EQ(result.err, expected) << options[0];
    // The list holds neither .pbm nor .c files, so Dotsmith too must have written nothing for
    // these inputs.
    ExpectOnly({"noend.png", "cutend.png", "latecrc.png"});
  }
}

TEST_F(Dotpack, FilesBesideTheInputsToAFileOrToStandardOutput) {
  Write("a.png", PngOf(RandomPixels(3, 2, 1)));
  Write("b.png", PngOf(RandomPixels(5, 1, 2)));
  ASSERT_EQ(Run({"--format=xbm", "a.png", "b.png"}).status, 0);
  ASSERT_EQ(Run({"--header", "--storage=const", "-o", "pic.c", "a.png"}).status, 0);
  // The outputs of both runs add up here. The header is a.h although the array went to pic.c: it
  // takes its name from the input, as the array does, and pic.c has to include it under that name.
  ExpectOnly({"a.png", "b.png", "a.xbm", "b.xbm", "pic.c", "a.h"});
  EXPECT_NE(Read("pic.c").find("#include \"a.h\"\nconst unsigned char a[2] = {"), std::string::npos) << Read("pic.c");
  const auto toOutput = Run({"--format=bin", "-o", "-", "a.png", "b.png"});
  EXPECT_EQ(toOutput.status, 0);
  // The two bitmaps follow each other in argument order with nothing between them, 2 bytes for 3 x
  // 2 and 1 byte for 5 x 1. The same seeds rebuild both pictures.
  EXPECT_EQ(AsBytes(toOutput.out), [] {
    Bytes both = MsbRows(RandomPixels(3, 2, 1));
    const Bytes b = MsbRows(RandomPixels(5, 1, 2));
    both.insert(both.end(), b.begin(), b.end());
    return both;
  }());
  // An array name from a file name that is no identifier, and one given.
  Write("my logo-2.png", PngOf(RandomPixels(3, 2, 1)));
  ASSERT_EQ(Run({"my logo-2.png"}).status, 0);
  // The space and the hyphen cannot stand in a C identifier, and each becomes an underscore; the
  // output file keeps the name as it was.
  EXPECT_NE(Read("my logo-2.c").find("unsigned char my_logo_2[2] = {"), std::string::npos);
  // Position 0 means that nothing comes before the first define on standard output. The dash is
  // joined to its option here, while the run further up passes it as a separate argument.
  ASSERT_EQ(Run({"--name=splash", "--format=xbm", "-o-", "my logo-2.png"}).out.find("#define splash_width 3\n"), 0U);
}

TEST_F(Dotpack, UsageErrorsHelpAndVersion) {
  const auto noInput = Run({"--invert"});
  // Status 2 marks a mistake in the command line, as opposed to 1 for an input that failed.
  EXPECT_EQ(noInput.status, 2);
  EXPECT_EQ(noInput.err, "dotpack: no input file\nTry 'dotpack --help' for more information.\n");
  EXPECT_EQ(noInput.out, "");
  // There is no a.png in the folder, yet only the option is complained of: the command line is
  // judged before an input is opened.
  const auto unknown = Run({"--sharpen", "a.png"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err, "dotpack: unrecognized option '--sharpen'\nTry 'dotpack --help' for more information.\n");
  const auto help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: dotpack [OPTION]... IMAGE.png...\n")) << help.out;
  for (const char* option :
       {"--threshold",  "--alpha-over", "--alpha-mask", "--dither", "--invert",    "--size",   "--fit",     "--align",
        "--background", "--rotate",     "--flip",       "--layout", "--bit-order", "--format", "--storage", "--name",
        "--header",     "--preview",    "--quiet",      "--output", "--version",   "--for",    "--c89"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  const auto version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(std::regex_match(version.out, std::regex("dotpack [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;
}

TEST_F(Dotpack, ATargetWritesItsCallAndRefusesAPictureItsDescriptorCannotHold) {
  // The width is one more than the 2047, or 2^11 - 1, that LVGL 8's header can hold, so the same
  // picture must pass for version 9 and be refused for version 8.
  const Pixels pixels = RandomPixels(2048, 2, 4);
  Write("wide.png", PngOf(pixels));
  ASSERT_EQ(Run({"--for=lvgl9", "--header", "wide.png"}).status, 0);
  EXPECT_NE(Read("wide.c").find("// LVGL 9: lv_obj_t * img = lv_image_create(lv_screen_active()); "
                                "lv_image_set_src(img, &wide);\n"),
            std::string::npos);
  EXPECT_NE(Read("wide.h").find("extern const lv_image_dsc_t wide;\n"), std::string::npos) << Read("wide.h");
  const auto result = Run({"--for=lvgl8", "-o", "old.c", "wide.png"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "dotpack: wide.png: the picture is 2048 x 2 pixels; LVGL 8's image header holds at most "
            "2047 x 2047: make it smaller, or use --for=lvgl9 (EImageTooLarge)\n");
  // The refused run must not leave old.c behind, not even an empty one.
  ExpectOnly({"wide.png", "wide.c", "wide.h"});
}

TEST_F(Dotpack, AnOutputThatCannotBeMadeLeavesNothing) {
  Write("a.png", PngOf(RandomPixels(3, 2, 1)));
  const auto result = Run({"-o", "no-such-folder/a.c", "a.png"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "dotpack: a.png: cannot write no-such-folder/a.c: the folder no-such-folder/ does not exist; create it "
            "first (EInOutError)\n");
  ExpectOnly({"a.png"});
}

#ifndef _WIN32
TEST_F(Dotpack, AFailedWriteLeavesNeitherTheFileNorATemporary) {
  // A file size limit makes the writes fail part of the way, as a full disk would.
  Write("big.png", PngOf(RandomPixels(1000, 600, 9)));  // about 450 kB of C text
  Write("big.c", {'o', 'l', 'd'});
  // The soft and hard limits are both 100000 bytes, well below the text to be written. Going past
  // them raises SIGXFSZ, which by default ends a process, so status 1 with a message means that
  // dotpack outlived the signal and handled the failed write. Should the limit not be set, _exit
  // leaves with 125, which the status check below would report.
  const auto result = testing_support::RunProgram(kDotpack, {"big.png"}, Dir(), [] {
    const rlimit limit{100000, 100000};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(125);
  });
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "dotpack: big.png: cannot write big.c: File too large (EInOutError)\n");
  EXPECT_TRUE(Read("big.c") == "old");  // untouched (and too long to print if not)
  ExpectOnly({"big.png", "big.c"});
}

TEST_F(Dotpack, PreviewDrawsHalfBlocks) {
  // The columns of the first two rows are, in order, both set, upper only, lower only and neither,
  // giving a full block, an upper half, a lower half and a space. The third row has no partner, so
  // its pixel in the last column is drawn as an upper half.
  const Pixels pixels{{true, true, false, false}, {true, false, true, false}, {false, false, false, true}};
  Write("p.png", PngOf(pixels));
  const auto result = Run({"--preview", "p.png"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "\u2588\u2580\u2584 \n   \u2580\n");
}
#endif

}  // namespace
