// dotpack's outputs read by real programs: ImageMagick reads the X bitmaps
// and PBM files and resizes the same pictures, and the C compilers of the
// host and of two embedded targets build the generated C. A missing tool
// skips its test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <random>
#include <regex>
#include <sstream>

#include "dotpack/binarizer.h"
#include "dotpack/resampler.h"
#include "tests/dotpack/rgba_rows.h"
#include "tests/support/png_builder.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Bytes;
using testing_support::ProgramResult;
using testing_support::SampleImage;

// The build has to define the macro as the path of the dotpack program to run.
const fs::path kDotpack = DOTPACK_PROGRAM;

// Walks PATH in order and returns the first folder's entry that access() reports as executable. An
// unset PATH reads as an empty list, so the result is nullopt and the calling test skips itself.
std::optional<fs::path> FindTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path == nullptr ? "" : path);
  for (std::string folder; std::getline(folders, folder, ':');) {
    const fs::path candidate = fs::path(folder) / name;
    // An empty entry, as in "/bin::/usr/bin", is passed over; joined with the name it would give a
    // relative path.
    if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

class RealTools : public ::testing::Test {
protected:
  // Each program runs with the scratch directory as its working folder, which is why the tests can
  // pass bare names such as "pic.png" and find the outputs under Dir().
  ProgramResult Tool(const fs::path& tool, const std::vector<std::string>& arguments) {
    return testing_support::RunProgram(tool, arguments, Dir());
  }
  // ASSERT returns from this helper only: after a failed run the failure is recorded, but the
  // calling test goes on.
  void Dotpack(const std::vector<std::string>& arguments) {
    const auto result = Tool(kDotpack, arguments);
    ASSERT_EQ(result.status, 0) << result.err;
  }
  // Demands silence as well as success: a message on the error stream fails the test even when the
  // compiler exits with 0.
  void Compiles(const fs::path& compiler, const std::vector<std::string>& arguments) {
    const auto result = Tool(compiler, arguments);
    EXPECT_EQ(result.status, 0) << compiler << " " << ::testing::PrintToString(arguments) << "\n" << result.err;
    EXPECT_EQ(result.err, "") << compiler;
  }
  [[nodiscard]] const fs::path& Dir() const { return scratch_.Path(); }

private:
  testing_support::ScratchDirectory scratch_;
};

// An odd-sized grey picture: pixel set where the random grey is not 0.
struct Picture {
  // Neither side is a multiple of 8, so packed bytes are left part-filled in both layouts: a row
  // of 13 pixels takes 2 bytes, and a page of 7 rows leaves one bit of each byte over.
  std::uint32_t width = 13;
  std::uint32_t height = 7;
  std::vector<std::vector<bool>> set;
};

// Writes the PNG and returns the bits dotpack is expected to make of it, so that the tests need
// not work them out from the file.
Picture WritePicture(const fs::path& path) {
  Picture picture;
  // A fixed seed with an engine whose sequence the standard defines: the picture is the same on
  // every run and platform.
  std::minstd_rand random(11);
  auto image = SampleImage::Filled(picture.width, picture.height, 8, 0);
  picture.set.assign(picture.height, std::vector<bool>(picture.width));
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const bool on = (random() & 1U) != 0;
      // A set pixel draws a second number for its level, from 1 to 255, so even the darkest grey
      // above 0 has to come out as a set bit.
      image.At(x, y) = on ? static_cast<std::uint32_t>(1 + random() % 255) : 0U;
      picture.set[y][x] = on;
    }
  }
  testing_support::WriteFile(path, testing_support::PngBuilder::Encode(image));
  return picture;
}

TEST_F(RealTools, ImageMagickSeesTheIntendedBitsInXbmAndPbm) {
  const auto convert = FindTool("convert");
  if (!convert) GTEST_SKIP() << "ImageMagick's convert is not installed";
  const Picture picture = WritePicture(Dir() / "pic.png");
  Dotpack({"--format=xbm", "pic.png"});
  Dotpack({"--format=pbm", "pic.png"});
  for (const char* file : {"pic.xbm", "pic.pbm"}) {
    SCOPED_TRACE(file);
    // "txt:-" makes convert list the pixels as text on standard output, one line each, whatever
    // the format of the input.
    const auto result = Tool(*convert, {file, "txt:-"});
    ASSERT_EQ(result.status, 0) << result.err;
    // "x,y: (...)  #RRGGBB  name": both formats show a 1 bit, a set pixel, black.
    const std::regex pixel(R"((\d+),(\d+): \([^)]*\)\s+#([0-9A-Fa-f]{6}|[0-9A-Fa-f]{2}))");
    // Counts the matched lines. Without the final check against 13 * 7 = 91, output that the
    // pattern does not match would pass with nothing compared.
    std::size_t seen = 0;
    for (auto it = std::sregex_iterator(result.out.begin(), result.out.end(), pixel); it != std::sregex_iterator();
         ++it) {
      const auto x = std::stoul((*it)[1].str());
      const auto y = std::stoul((*it)[2].str());
      ASSERT_LT(y, picture.height);
      ASSERT_LT(x, picture.width);
      // The colour may be two or six hex digits; read as one number, "00" and "000000" both give
      // 0, which is black.
      const bool black = std::stoul((*it)[3].str(), nullptr, 16) == 0;
      EXPECT_EQ(black, picture.set[y][x]) << x << "," << y;
      ++seen;
    }
    EXPECT_EQ(seen, std::size_t{picture.width} * picture.height) << result.out;
  }
}

// A photograph-like 97 x 61 picture: smooth colour, noise, and one-pixel lines.
SampleImage PhotoLike() {
  std::minstd_rand random(3);
  auto image = SampleImage::Filled(97, 61, 8, 2);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      // One noise value from 0 to 39 is shared by red and green of a pixel.
      const auto noise = static_cast<std::uint32_t>(random() % 40);
      // The ramp reaches 255 at the last column, x = 96, and the noise can push it past the top,
      // where it wraps: 250 + 10 becomes 4. This puts hard jumps into the otherwise smooth colour.
      image.At(x, y, 0) = (x * 255 / 96 + noise) % 256;
      image.At(x, y, 1) = (y * 255 / 60 + noise) % 256;
      // Blue is full on every 11th column and every 7th row. Elsewhere it is a sawtooth below 64:
      // x = 5, y = 20 gives 100 % 64 = 36.
      image.At(x, y, 2) = x % 11 == 0 || y % 7 == 0 ? 255 : (x * y) % 64;
    }
  }
  return image;
}

// ImageMagick's area-averaging resize (-scale) between linear-light conversions:
// the same filter as dotpack's, so that both give the same picture.
std::optional<std::string> MagickScaled(const fs::path& convert, const fs::path& dir, std::uint64_t width,
                                        std::uint64_t height) {
  // Reads photo.png from `dir`, so the caller writes it first. The "!" forces the exact size
  // regardless of proportions, and "rgb:-" returns bare bytes, three to a pixel, with no header to
  // skip.
  const auto result = testing_support::RunProgram(
      convert,
      {"photo.png", "-colorspace", "RGB", "-scale", std::to_string(width) + "x" + std::to_string(height) + "!",
       "-colorspace", "sRGB", "-depth", "8", "rgb:-"},
      dir);
  if (result.status != 0) return std::nullopt;
  return result.out;
}

TEST_F(RealTools, ResizingMatchesImageMagicksAreaAverageInLinearLight) {
  const auto convert = FindTool("convert");
  if (!convert) GTEST_SKIP() << "ImageMagick's convert is not installed";
  SampleImage image = PhotoLike();
  testing_support::WriteFile(Dir() / "photo.png", testing_support::PngBuilder::Encode(image));
  // The same pixels go to the resampler directly, without dotpack's PNG reading in between. The
  // file has no alpha, so each pixel is made opaque.
  dotpack_test::RgbaPicture picture(image.height, std::vector<dotpack_test::Rgba>(image.width));
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      for (unsigned c = 0; c < 3; ++c) picture[y][x][c] = static_cast<std::uint8_t>(image.At(x, y, c));
      picture[y][x][3] = 255;
    }
  }
  // Tolerance: one level of 255 in any channel, 0.6 of a level on average.
  // ImageMagick 6 (Q16) keeps linear light in 16 bits and comes back a level
  // low for 45 of the 256 values even where nothing is mixed (twice the size,
  // where dotpack copies each pixel); dotpack keeps light in doubles.
  constexpr int kTolerance = 1;
  // The sizes shrink both sides, leave the height of 61 alone, enlarge by a fraction, and double
  // exactly.
  for (const auto& [width, height] :
       std::vector<std::pair<std::uint64_t, std::uint64_t>>{{40, 23}, {32, 20}, {13, 61}, {150, 77}, {194, 122}}) {
    SCOPED_TRACE(::testing::Message() << width << "x" << height);
    const auto expected = MagickScaled(*convert, Dir(), width, height);
    ASSERT_TRUE(expected);
    // Must hold before the loops below, which index the string by 3 * (y * width + x) + c.
    ASSERT_EQ(expected->size(), 3 * width * height);
    dotpack_test::RgbaRows out;
    const auto resampler = dotpack::MakeResampler({97, width, {0, static_cast<std::uint32_t>(width)}},
                                                  {61, height, {0, static_cast<std::uint32_t>(height)}}, out);
    dotpack_test::Send(picture, *resampler);
    ASSERT_EQ(out.rows.size(), height);
    int largest = 0;
    std::uint64_t total = 0;
    for (std::uint64_t y = 0; y < height; ++y) {
      for (std::uint64_t x = 0; x < width; ++x) {
        for (unsigned c = 0; c < 3; ++c) {
          // Plain char may be signed: without the cast a level of 200 could read as -56 and spoil
          // the difference.
          const int theirs = static_cast<unsigned char>((*expected)[3 * (y * width + x) + c]);
          const int difference = std::abs(theirs - out.rows[y][x][c]);
          largest = std::max(largest, difference);
          total += static_cast<std::uint64_t>(difference);
        }
      }
    }
    EXPECT_LE(largest, kTolerance);
    // The mean is over channels, not pixels: 40x23 has 2760 samples, so the differences may add up
    // to 1656 at most.
    const double mean = static_cast<double>(total) / static_cast<double>(3 * width * height);
    EXPECT_LE(mean, 0.6);
    std::cout << width << "x" << height << ": largest difference " << largest << ", mean " << mean << "\n";
  }
}

TEST_F(RealTools, ShrunkBitsAreImageMagicksPictureCutAtMidGrey) {
  // dotpack's bits against ImageMagick's resized picture thresholded at the same
  // luma: a pixel may differ only where the luma is within a level of the threshold.
  const auto convert = FindTool("convert");
  if (!convert) GTEST_SKIP() << "ImageMagick's convert is not installed";
  testing_support::WriteFile(Dir() / "photo.png", testing_support::PngBuilder::Encode(PhotoLike()));
  const auto scaled = MagickScaled(*convert, Dir(), 48, 30);
  ASSERT_TRUE(scaled);
  // Stretching matches the "!" in MagickScaled; a fit that kept the proportions would lay the
  // picture out differently and the pixels would not correspond.
  Dotpack({"--size=48x30", "--fit=stretch", "--threshold=128", "--format=pbm", "--quiet", "photo.png"});
  const std::string pbm = testing_support::ReadFile(Dir() / "photo.pbm");
  const std::string header = "P4\n48 30\n";
  // Besides the format and size, this fixes where the bits begin: right after the 9 bytes of the
  // header.
  ASSERT_TRUE(pbm.starts_with(header)) << pbm.substr(0, 20);
  std::size_t checked = 0;
  for (std::size_t y = 0; y < 30; ++y) {
    for (std::size_t x = 0; x < 48; ++x) {
      const auto* rgb = reinterpret_cast<const unsigned char*>(scaled->data() + 3 * (y * 48 + x));
      const std::int32_t luma = dotpack::LumaThousandths(rgb[0], rgb[1], rgb[2]);
      // Luma is in thousandths of a level, so values from 127000 to 129000 are left out: there the
      // rounding of either program can tip the bit.
      if (std::abs(luma - 128000) <= 1000) continue;
      // A row of 48 pixels is 6 bytes, with the leftmost pixel in the highest bit: x = 10 is in
      // byte 1, shifted down by 5.
      const bool set = ((static_cast<unsigned char>(pbm[header.size() + y * 6 + x / 8]) >> (7 - x % 8)) & 1U) != 0;
      EXPECT_EQ(set, luma >= 128000) << x << "," << y;
      ++checked;
    }
  }
  // At least 90 percent of the 1440 pixels, more than 1296, must have been compared, so that the
  // exemption near the threshold cannot hollow out the test.
  EXPECT_GT(checked, 48U * 30 * 9 / 10);
}

// A program that prints the sizes and every byte of the array through the header.
std::string UserProgram(const std::string& name, const std::string& macro) {
  // `sizeof` needs the complete array type, so the program compiles only if the header declares
  // the array with its length, not just as a pointer or an open array.
  return "#include <stdio.h>\n#include \"" + name + ".h\"\nint main(void) {\n  unsigned i;\n  printf(\"%d %d %d\", " +
         macro + "_WIDTH, " + macro + "_HEIGHT, " + macro + "_STRIDE);\n  for (i = 0; i < sizeof " + name +
         "; ++i) printf(\" %02X\", (unsigned)" + name + "[i]);\n  printf(\"\\n\");\n  return 0;\n}\n";
}

TEST_F(RealTools, TheGeneratedCBuildsWithEveryStorageClassAndTheHeader) {
  const auto gcc = FindTool("gcc");
  const auto gxx = FindTool("g++");
  if (!gcc || !gxx) GTEST_SKIP() << "gcc and g++ are not installed";
  WritePicture(Dir() / "pic.png");
  const std::vector<std::string> cFlags{"-std=c99", "-Wall", "-Wextra", "-Werror", "-pedantic"};
  const std::vector<std::string> cxxFlags{"-std=c++17", "-Wall", "-Wextra", "-Werror", "-pedantic"};
  // `flags` is taken by value, so the shared lists stay as they are from one command to the next.
  const auto with = [](std::vector<std::string> flags, std::initializer_list<std::string> more) {
    flags.insert(flags.end(), more);
    return flags;
  };
  for (const std::string storage : {"plain", "const", "progmem"}) {
    for (const std::string layout : {"rows", "pages"}) {
      SCOPED_TRACE(storage + " " + layout);
      Dotpack({"--storage=" + storage, "--layout=" + layout, "pic.png"});
      Compiles(*gcc, with(cFlags, {"-c", "pic.c", "-o", "alone.o"}));
      Compiles(*gxx, with(cxxFlags, {"-x", "c++", "-c", "pic.c", "-o", "alone.o"}));

      // Rewrites pic.c, now with a header. The name given sets the array's symbol and the header,
      // splash.h, while the source file keeps the picture's name.
      Dotpack({"--storage=" + storage, "--layout=" + layout, "--header", "--name=splash", "pic.png"});
      testing_support::WriteFile(Dir() / "main.c", [] {
        const std::string text = UserProgram("splash", "SPLASH");
        return Bytes(text.begin(), text.end());
      }());
      // C data with a C program, C data with a C++ program, and the data built as C++.
      Compiles(*gcc, with(cFlags, {"-c", "pic.c", "-o", "pic.o"}));
      Compiles(*gcc, with(cFlags, {"main.c", "pic.o", "-o", "c_user"}));
      // "-x none" ends the forced language before pic.o; otherwise g++ would try to compile the
      // object file as C++ source.
      Compiles(*gxx, with(cxxFlags, {"-x", "c++", "main.c", "-x", "none", "pic.o", "-o", "cxx_user"}));
      // In C++ a const array at file level is local to its file unless declared extern, so this
      // links for the const cases only if pic.c sees such a declaration too.
      Compiles(*gxx, with(cxxFlags, {"-x", "c++", "main.c", "pic.c", "-o", "cxx_all"}));
      const std::string expected = Tool(Dir() / "c_user", {}).out;
      EXPECT_EQ(Tool(Dir() / "cxx_user", {}).out, expected);
      EXPECT_EQ(Tool(Dir() / "cxx_all", {}).out, expected);
      // The sizes say what the array holds, and the array holds the raw bytes of the same layout.
      Dotpack({"--format=bin", "--layout=" + layout, "-o", "raw.bin", "pic.png"});
      // The third number is the stride: 13 pixels in rows fill 2 bytes, while pages take one byte
      // per column, 13 for the single page that 7 rows need.
      std::string bytes = layout == "rows" ? "13 7 2" : "13 7 13";
      for (const char byte : testing_support::ReadFile(Dir() / "raw.bin")) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        // Made unsigned before it is split into digits, since a negative char would index outside
        // the table. The byte 0xA5 is appended as " A5".
        const auto value = static_cast<unsigned char>(byte);
        bytes += {' ', kDigits[value >> 4], kDigits[value & 15]};
      }
      EXPECT_EQ(expected, bytes + "\n");
    }
  }
}

// The section the array's symbol lies in, from the object's symbol table.
std::string SectionOf(const fs::path& objdump, const fs::path& object, const std::string& symbol,
                      const fs::path& directory) {
  const auto table = testing_support::RunProgram(objdump, {"-t", object.string()}, directory).out;
  std::smatch match;
  // Takes the section from a line such as "00000000 g O .rodata 0000000e pic". The white space
  // required around the symbol keeps "pic" from matching the file entry "pic.c". A miss returns
  // the whole table, so the failed comparison shows it.
  if (!std::regex_search(table, match, std::regex("\\s(\\.[A-Za-z0-9_.]+)\\s+[0-9a-fA-F]+\\s+" + symbol + "\\s")))
    return "(not found) " + table;
  return match[1].str();
}

TEST_F(RealTools, EmbeddedCompilersPlaceTheArrayAsItsStorageSays) {
  const auto arm = FindTool("arm-none-eabi-gcc");
  const auto armObjdump = FindTool("arm-none-eabi-objdump");
  const auto avr = FindTool("avr-gcc");
  const auto avrObjdump = FindTool("avr-objdump");
  // A target counts only with both its compiler and its objdump; one complete pair is enough to
  // run, and the other target is then left out.
  if (!(arm && armObjdump) && !(avr && avrObjdump))
    GTEST_SKIP() << "neither arm-none-eabi-gcc nor avr-gcc is installed";
  WritePicture(Dir() / "pic.png");
  // "-c" stops at the object file, so no linker script or start-up code for the boards is needed.
  const std::vector<std::string> flags{"-std=c99", "-Wall", "-Wextra", "-Werror", "-Os", "-c", "pic.c", "-o", "pic.o"};
  struct Case {
    std::string storage;
    // The two differ for progmem only: AVR keeps such data in a section of its own in program
    // memory, while on ARM it is ordinary read-only data.
    std::string arm;  // its section on ARM
    std::string avr;  // and on AVR
  };
  for (const Case& c : std::vector<Case>{
           {"plain", ".data", ".data"}, {"const", ".rodata", ".rodata"}, {"progmem", ".rodata", ".progmem.data"}}) {
    SCOPED_TRACE(c.storage);
    // The header must not change the placement, so both forms are held to the same section.
    for (const bool header : {false, true}) {
      std::vector<std::string> arguments{"--storage=" + c.storage, "pic.png"};
      if (header) arguments.emplace_back("--header");
      Dotpack(arguments);
      if (arm && armObjdump) {
        std::vector<std::string> armFlags{"-mcpu=cortex-m0", "-mthumb"};
        armFlags.insert(armFlags.end(), flags.begin(), flags.end());
        Compiles(*arm, armFlags);
        EXPECT_EQ(SectionOf(*armObjdump, Dir() / "pic.o", "pic", Dir()), c.arm);
      }
      if (avr && avrObjdump) {
        std::vector<std::string> avrFlags{"-mmcu=atmega328p"};
        avrFlags.insert(avrFlags.end(), flags.begin(), flags.end());
        Compiles(*avr, avrFlags);
        EXPECT_EQ(SectionOf(*avrObjdump, Dir() / "pic.o", "pic", Dir()), c.avr);
      }
    }
  }
}

}  // namespace
