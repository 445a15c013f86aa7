// The converter as a user runs it: command line in, C file and printed lines out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/support/png_builder.h"
#include "tests/support/run_program.h"
#include "tests/support/system_text.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Bytes;
using testing_support::PngBuilder;
using testing_support::SampleImage;

const fs::path kProgram = DOTSMITH_PROGRAM;

// GoogleTest makes a new fixture for each test, so each has its own directory. The program runs
// inside it, which is why bare file names do for both the arguments and the results.
class Converter : public ::testing::Test {
protected:
  testing_support::ProgramResult Run(const std::vector<std::string>& arguments) {
    return testing_support::RunProgram(kProgram, arguments, scratch_.Path());
  }
  // An empty name gives the directory itself.
  fs::path File(const std::string& name) const { return scratch_.Path() / name; }
  void Write(const std::string& name, const Bytes& bytes) const { testing_support::WriteFile(File(name), bytes); }

  // Converts `image` stored under `name` and expects a silent success.
  std::string Convert(const std::string& name, const Bytes& png) {
    Write(name + ".png", png);
    const auto result = Run({name + ".png"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    return testing_support::ReadFile(File(name + ".c"));
  }

  testing_support::ScratchDirectory scratch_;
};

// Grey 8-bit image with the given pixels set (255), the rest black.
Bytes GreyImage(std::uint32_t width, std::uint32_t height,
                const std::function<bool(std::uint32_t, std::uint32_t)>& set) {
  // 8 is the bit depth and the first 0 PNG's colour type for grey, so each pixel is a single
  // sample.
  SampleImage image = SampleImage::Filled(width, height, 8, 0, 0);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) image.At(x, y) = set(x, y) ? 255 : 0;
  return PngBuilder::Encode(image);
}

std::string Repeat(std::string_view text, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += text;
  return out;
}

TEST_F(Converter, WorkedExample) {
  // Row 0 sets pixels 0, 1 and 7: 0x80 + 0x40 + 0x01 = 0xC1. Row 1 fills its first byte, and pixel
  // 12 is the fifth from the left in the second: 0x80 >> 4 = 0x08.
  const std::string text = Convert("logo", GreyImage(16, 2, [](std::uint32_t x, std::uint32_t y) {
                                     return y == 0 ? (x == 0 || x == 1 || x == 7) : (x < 8 || x == 12);
                                   }));
  EXPECT_EQ(text,
            "// size: 16x2\r\n"
            "unsigned char logo[4] = {\r\n"
            "0xC1, 0x00, \r\n"
            "0xFF, 0x08, \r\n"
            "};\r\n");
  // 15 + 27 + 14 + 14 + 4 bytes, each line counted with its two-byte ending, which shows that the
  // endings were not translated when the file was read.
  EXPECT_EQ(text.size(), 74U);
}

TEST_F(Converter, RowLayoutAcrossWidths) {
  const auto black = [](std::uint32_t, std::uint32_t) { return false; };
  // The 32nd value on a line is followed by a comma without the space that the others have.
  const std::string line32 = Repeat("0x00, ", 31) + "0x00,\r\n";
  // 256 pixels make exactly 32 values. The full line has already ended when the row ends, so the
  // row's own line end leaves an empty line.
  EXPECT_EQ(Convert("wide", GreyImage(256, 1, black)),
            "// size: 256x1\r\nunsigned char wide[32] = {\r\n" + line32 + "\r\n};\r\n");
  // The 33rd value goes on a line of its own, which ends with the space again.
  EXPECT_EQ(Convert("wider", GreyImage(264, 1, black)),
            "// size: 264x1\r\nunsigned char wider[33] = {\r\n" + line32 + "0x00, \r\n};\r\n");
  EXPECT_EQ(Convert("eight", GreyImage(8, 2, [](std::uint32_t x, std::uint32_t y) { return x == y; })),
            "// size: 8x2\r\nunsigned char eight[2] = {\r\n0x80, \r\n0x40, \r\n};\r\n");
  // Each row of a picture 0 pixels wide is just its filter byte, hence the two zeros. In the
  // output each row is a bare line end.
  EXPECT_EQ(Convert("empty", PngBuilder().Header(0, 2, 8, 0).ImageData(testing_support::Compress({0, 0})).End().Data()),
            "// size: 0x2\r\nunsigned char empty[0] = {\r\n\r\n\r\n};\r\n");
  // A partial last byte is written, its unused low bits 0, and counted.
  EXPECT_EQ(Convert("twelve", GreyImage(12, 2, [](std::uint32_t x, std::uint32_t) { return x >= 7; })),
            "// size: 12x2\r\nunsigned char twelve[4] = {\r\n0x01, 0xF0, \r\n0x01, 0xF0, \r\n};\r\n");
}

// The C text of an image, made by the layout's rules one value at a time.
std::string LaidOutText(const std::string& name, std::uint32_t width, std::uint32_t height,
                        const std::function<bool(std::uint32_t, std::uint32_t)>& set) {
  // Rounds up to whole bytes: 12 pixels take 2 values, 0 pixels take none.
  const std::uint32_t rowValues = (width + 7) / 8;
  std::string text = "// size: " + std::to_string(width) + "x" + std::to_string(height) + "\r\nunsigned char " + name +
                     "[" + std::to_string(std::uint64_t{rowValues} * height) + "] = {\r\n";
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  for (std::uint32_t y = 0; y < height; ++y) {
    // Counts the values on the current output line. It returns to 0 when a line is full, so the
    // next value gets no separator before it, and a row ending just there adds only a line end.
    std::size_t onLine = 0;
    for (std::uint32_t k = 0; k < rowValues; ++k) {
      unsigned value = 0;
      // The leftmost pixel is shifted furthest and ends in bit 7. Positions beyond the width shift
      // in zeros without calling `set`.
      for (std::uint32_t x = k * 8; x < k * 8 + 8; ++x) value = value << 1U | (x < width && set(x, y) ? 1U : 0U);
      if (onLine > 0) text += ", ";
      text += {'0', 'x', kDigits[value >> 4U], kDigits[value & 15U]};
      if (++onLine == 32) {
        text += ",\r\n";
        onLine = 0;
      }
    }
    text += onLine > 0 ? ", \r\n" : "\r\n";
  }
  return text + "};\r\n";
}

// Rows of 256 values take 1556 bytes of room each: from 2696 rows on, their
// text is long enough for two threads to format and write it.
TEST_F(Converter, LongTextIsTheSameWhenTwoThreadsWriteIt) {
  // The first part repeats every seven rows; the diagonal breaks up that repetition, so that rows
  // written in the wrong place are easier to notice.
  const auto pattern = [](std::uint32_t x, std::uint32_t y) { return (x * 5 + y * 3) % 7 < 3 || x == y % 2048; };
  // The room asked for is 4193420 bytes at 2695 rows and 4194976 at 2696, with the change to two
  // threads between them. If the room per row or that limit changes, these heights must change
  // too.
  for (const std::uint32_t height : {2695U, 2696U}) {
    const std::string name = "rows" + std::to_string(height);
    EXPECT_EQ(Convert(name, GreyImage(2048, height, pattern)), LaidOutText(name, 2048, height, pattern));
  }
}

TEST_F(Converter, InterlacedAndPlainGiveTheSameFile) {
  // Neither 37 nor 23 is a multiple of 8, so the passes of the interlaced image end in incomplete
  // blocks at the right and bottom edges.
  SampleImage image = SampleImage::Filled(37, 23, 8, 2, 0);
  // Each pixel is black or has the value 1 in a single channel, which moves along with x + y, so a
  // sample put in the wrong place by the interlacing can change the result.
  for (std::uint32_t y = 0; y < 23; ++y)
    for (std::uint32_t x = 0; x < 37; ++x) image.At(x, y, (x + y) % 3) = (x * 7 + y * 13) % 5 < 2 || x == y ? 1 : 0;
  const std::string plain = Convert("plain", PngBuilder::Encode(image, false));
  const std::string laced = Convert("laced", PngBuilder::Encode(image, true));
  // The two names differ, so the comparison starts at the bracket, with the array's length and all
  // its values.
  EXPECT_EQ(plain.substr(plain.find('[')), laced.substr(laced.find('[')));
}

// The palette is read after the image data here, and still colours it.
TEST_F(Converter, APaletteAfterTheImageDataColoursThePixels) {
  // All eight pixels are index 0, which the palette makes white, so the one byte is 0xFF. PNG's
  // own order puts the palette first; the builder is called in the other order on purpose.
  const Bytes data = testing_support::Compress(
      testing_support::Scanlines(SampleImage::Filled(8, 1, 8, 3, 0), false, testing_support::AllFilters(0)));
  EXPECT_EQ(Convert("late", PngBuilder().Header(8, 1, 8, 3).ImageData(data).Palette({{255, 255, 255}}).End().Data()),
            "// size: 8x1\r\nunsigned char late[1] = {\r\n0xFF, \r\n};\r\n");
}

TEST_F(Converter, UsageWhenThereIsNoArgument) {
  for (const auto& arguments : {std::vector<std::string>{}, {""}, {"", ""}}) {
    const auto result = Run(arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "Usage: Dotsmith <filename.png>\r\n");
    EXPECT_EQ(result.err, "");
  }
  // Showing the usage must not create any file.
  EXPECT_TRUE(fs::is_empty(File("")));
}

TEST_F(Converter, OnlyTheFirstNonEmptyArgumentCounts) {
  Write("a.png", GreyImage(8, 1, [](std::uint32_t, std::uint32_t) { return true; }));
  // The empty argument is passed over and a.png is converted. Trying missing.png would print a
  // failure line, so the empty output shows that the later arguments were not opened.
  const auto result = Run({"", "a.png", "missing.png", "*.png"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(fs::exists(File("a.c")));
  EXPECT_FALSE(fs::exists(File("missing.c")));
}

TEST_F(Converter, MissingFileGivesOneFailureLine) {
  const auto result = Run({"pic.png"});
  EXPECT_EQ(result.status, 0);
  // The message gives the full path although the argument was a bare name. Its last part is the
  // system's own text, so it is asked for rather than written here.
  EXPECT_EQ(result.out, "EFOpenError: Cannot open file \"" + File("pic.png").string() + "\". " +
                            testing_support::MissingFileText() + "\r\n");
  EXPECT_EQ(result.err, "");
  EXPECT_FALSE(fs::exists(File("pic.c")));
}

// A chunk declaring more than a 32-bit process could ever obtain fails as
// memory there; a 64-bit process reserves it and meets the end of the file.
TEST_F(Converter, ChunkTooLongToObtainFailsAsMemory) {
  // The length is written raw, as it must not match the data: it declares 2147483632 bytes, and
  // after the chunk's type just three follow, with no checksum.
  Bytes file = PngBuilder().Header(8, 1, 8, 0).Raw(testing_support::BigEndian32(0x7FFFFFF0U)).Data();
  file.insert(file.end(), {'t', 'E', 'X', 't', 1, 2, 3});
  Write("long.png", file);
  // The program is built as this test is.
  EXPECT_EQ(Run({"long.png"}).out, sizeof(void*) == 4
                                       ? "EOutOfMemory: Out of memory\r\n"
                                       : "EPngInvalidCRC: This \"Portable Network Graphics\" image is not valid "
                                         "because it contains invalid pieces of data (crc error)\r\n");
}

TEST_F(Converter, ReplacesAnExistingOutputButKeepsItWhenLoadingFails) {
  // The old file is far longer than the 53 bytes that replace it, so any of it left behind the new
  // text would show.
  testing_support::WriteFile(File("logo.c"), Bytes(5000, 'x'));
  Convert("logo", GreyImage(8, 1, [](std::uint32_t, std::uint32_t) { return false; }));
  EXPECT_EQ(testing_support::ReadFile(File("logo.c")), "// size: 8x1\r\nunsigned char logo[1] = {\r\n0x00, \r\n};\r\n");

  testing_support::WriteFile(File("bad.c"), Bytes{'k', 'e', 'e', 'p'});
  // Three bytes cannot hold PNG's signature, so loading fails. The old output survives only if the
  // image is loaded before the output is opened.
  Write("bad.png", Bytes{1, 2, 3});
  const auto result = Run({"bad.png"});
  EXPECT_NE(result.out.find("EPNGInvalidFileHeader: "), std::string::npos);
  EXPECT_EQ(testing_support::ReadFile(File("bad.c")), "keep");
}

TEST_F(Converter, AnImageNamedLikeItsOutputIsReplacedByItsConversion) {
  // The content is a PNG despite the name. Replacing the extension gives art.c again, so the
  // program must have read the whole image before it opens the output for writing.
  Write("art.c", GreyImage(8, 1, [](std::uint32_t x, std::uint32_t) { return x == 0; }));
  const auto result = Run({"art.c"});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(testing_support::ReadFile(File("art.c")), "// size: 8x1\r\nunsigned char art[1] = {\r\n0x80, \r\n};\r\n");
}

#ifndef _WIN32
// The output's real consumer is a C compiler: compile it with a program
// that prints the bitmap back and compare with the image's pixels.
TEST_F(Converter, OutputCompilesAndHoldsThePixels) {
  // 45 pixels take 6 bytes a row, the last with three unused bits. A reader that counted rows in
  // pixels rather than bytes would drift.
  constexpr std::uint32_t kWidth = 45;
  constexpr std::uint32_t kHeight = 7;
  const auto set = [](std::uint32_t x, std::uint32_t y) { return (x * 3 + y * 5) % 7 < 3; };
  Convert("shape", GreyImage(kWidth, kHeight, set));
  // The temporary stream is closed at the end of this statement, so the source is complete before
  // the compiler runs. For x = 44 the printing program reads byte 5 of the row, bit 3.
  std::ofstream(File("print.c")) << "#include <stdio.h>\n"
                                    "extern unsigned char shape[];\n"
                                    "int main(void) {\n"
                                    "  for (int y = 0; y < H; ++y) {\n"
                                    "    for (int x = 0; x < W; ++x)\n"
                                    "      putchar(shape[y * ((W + 7) / 8) + x / 8] >> (7 - x % 8) & 1 ? '#' : '.');\n"
                                    "    putchar('\\n');\n"
                                    "  }\n"
                                    "  return 0;\n"
                                    "}\n";
  const std::string dir = scratch_.Path().string();
  // -Werror makes a mere warning about the converted file fail the test. The array is compiled
  // alone and then linked by its name, as a firmware's source would use it.
  const std::string build =
      "cd '" + dir +
      "' && cc -std=c99 -Wall -Werror -c shape.c && cc -std=c99 -Wall -Werror -DW=" + std::to_string(kWidth) +
      " -DH=" + std::to_string(kHeight) + " print.c shape.o -o print && ./print > printed.txt";
  // Stops the test here, since printed.txt is written only when each step of the chain has
  // succeeded.
  ASSERT_EQ(std::system(build.c_str()), 0);
  std::string expected;
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) expected += set(x, y) ? '#' : '.';
    expected += '\n';
  }
  EXPECT_EQ(testing_support::ReadFile(File("printed.txt")), expected);
}
#endif

}  // namespace
