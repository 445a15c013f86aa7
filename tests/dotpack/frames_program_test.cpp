// dotpack --frames as a user runs it: several PNG files built by the tests,
// and an animated GIF file that ImageMagick makes of them, into one table
// whose every frame a library's call draws as its picture; the frames'
// delays; frames of other sizes refused, or fitted by --size; raw bytes and
// PBM images one after another; the one output of the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <regex>

#include "tests/dotpack/draw_models.h"
#include "tests/dotpack/target_libraries.h"
#include "tests/formats/picture_files.h"
#include "tests/support/png_builder.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using formats_test::Bytes;
using testing_support::ProgramResult;
using Pixels = std::vector<std::vector<bool>>;  // [y][x], true = set

// Runs the built program with --frames on picture files made in a scratch directory and reads back
// the single table it writes. RandomPixels and PngOf make the inputs, and ExpectDrawn draws each
// frame of the resulting text and compares it with the picture it came from. Other tests compare
// the output with that of separate runs on single files, or check the message and status of a
// refused run. The listing from Files shows which files a run left behind.
const fs::path kDotpack = DOTPACK_PROGRAM;

Pixels RandomPixels(std::uint32_t width, std::uint32_t height, unsigned seed) {
  // The standard fixes the sequence of minstd_rand, so a seed gives the same picture on every
  // platform.
  std::minstd_rand random(seed);
  Pixels pixels(height, std::vector<bool>(width));
  for (auto& row : pixels) {
    // About one pixel in three is set, so a picture mistaken for its inverse would not match.
    for (std::size_t x = 0; x < row.size(); ++x) row[x] = random() % 3 == 0;
  }
  return pixels;
}

// 8-bit grey: white where set, black elsewhere.
Bytes PngOf(const Pixels& pixels) {
  // The width is read from the first row, so the picture needs at least one row, and all rows must
  // be of one length.
  auto image = testing_support::SampleImage::Filled(static_cast<std::uint32_t>(pixels[0].size()),
                                                    static_cast<std::uint32_t>(pixels.size()), 8, 0);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    // White is what the program takes as set when no option says otherwise, so the drawn frames
    // can be compared with these pixels directly.
    for (std::uint32_t x = 0; x < image.width; ++x) image.At(x, y) = pixels[y][x] ? 255 : 0;
  }
  return testing_support::PngBuilder::Encode(image);
}

class DotpackFrames : public ::testing::Test {
protected:
  ProgramResult Run(const std::vector<std::string>& arguments) {
    return testing_support::RunProgram(kDotpack, arguments, Dir());
  }
  void Write(const std::string& name, const Bytes& bytes) { testing_support::WriteFile(Dir() / name, bytes); }
  std::string Read(const std::string& name) { return testing_support::ReadFile(Dir() / name); }
  [[nodiscard]] const fs::path& Dir() const { return scratch_.Path(); }
  // The names of the files in the scratch folder.
  [[nodiscard]] std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Dir())) names.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no particular order, so the names are sorted
    // before lists are compared.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Frames of 13 x 7 as a.png, b.png, c.png.
  std::vector<Pixels> ThreeFrames() {
    std::vector<Pixels> frames;
    for (const char* name : {"a", "b", "c"}) {
      // The seed comes from the number of frames made so far, giving 11, 12 and 13 for a, b and c.
      frames.push_back(RandomPixels(13, 7, static_cast<unsigned>(frames.size()) + 11));
      Write(std::string(name) + ".png", PngOf(frames.back()));
    }
    return frames;
  }

  // Every frame of the table drawn by Adafruit GFX's drawBitmap, against its picture.
  static void ExpectDrawn(const std::string& text, const std::vector<Pixels>& frames) {
    const std::vector<std::string> frameTexts = dotpack_test::FrameTexts(text);
    // Stops before the loop could index past either list. In a helper, ASSERT leaves only the
    // helper; the test that called it goes on.
    ASSERT_EQ(frameTexts.size(), frames.size()) << text;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const std::size_t w = frames[i][0].size();
      const std::size_t h = frames[i].size();
      // drawBitmap without a background colour paints only the set pixels, so the canvas has to
      // start clear for the unset ones to match.
      dotpack_test::Canvas canvas(w, h, false);
      dotpack_test::AdafruitDrawBitmap(canvas, 0, 0, dotpack_test::ArrayValues(frameTexts[i]), w, h);
      EXPECT_EQ(canvas.pixels, frames[i]) << "frame " << i << "\n" << text;
    }
  }

private:
  testing_support::ScratchDirectory scratch_;
};

TEST_F(DotpackFrames, SeveralPngFilesMakeOneTableBesideTheFirst) {
  const std::vector<Pixels> frames = ThreeFrames();
  const ProgramResult result = Run({"--frames", "--for=adafruit-gfx", "a.png", "b.png", "c.png"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // The whole listing is compared: one output named after the first input, and none for b.png or
  // c.png.
  EXPECT_EQ(Files(), (std::vector<std::string>{"a.c", "a.png", "b.png", "c.png"}));
  const std::string text = Read("a.c");
  ExpectDrawn(text, frames);
  EXPECT_NE(text.find("const unsigned char a[A_FRAMES][A_FRAME_BYTES] PROGMEM = {"), std::string::npos);
  // 13 pixels take 2 bytes, and 7 rows make the 14 bytes of a frame.
  EXPECT_NE(text.find("#define A_FRAMES 3\n#define A_FRAME_BYTES 14\n"), std::string::npos) << text;
  EXPECT_NE(text.find("display.drawBitmap(x, y, a[i], A_WIDTH, A_HEIGHT, SSD1306_WHITE);"), std::string::npos);
  EXPECT_EQ(text.find("_delays"), std::string::npos) << "PNG files give no delays";

  // -o names the one output of all of them, --name the table.
  const ProgramResult named = Run({"--frames", "--name=walk", "--header", "-o", "walk.c", "c.png", "a.png"});
  ASSERT_EQ(named.status, 0) << named.err;
  // The frames follow the order of the arguments, c before a, and not that of their names.
  ExpectDrawn(Read("walk.c"), {frames[2], frames[0]});
  // Without --for the table has plain storage, so the declaration carries neither const nor
  // PROGMEM.
  EXPECT_NE(Read("walk.h").find("extern unsigned char walk[WALK_FRAMES][WALK_FRAME_BYTES];"), std::string::npos);

  // Standard output: the one table.
  const ProgramResult out = Run({"--frames", "-o", "-", "a.png", "b.png"});
  ASSERT_EQ(out.status, 0) << out.err;
  ExpectDrawn(out.out, {frames[0], frames[1]});
}

TEST_F(DotpackFrames, FramesOfAnotherSizeAreRefusedUnlessSizeFitsThem) {
  const std::vector<Pixels> frames = ThreeFrames();
  Write("odd.png", PngOf(RandomPixels(9, 9, 3)));
  Write("odder.png", PngOf(RandomPixels(5, 5, 4)));
  // Taken once all the inputs are written, so any difference after the run is something the
  // program left behind.
  const std::vector<std::string> before = Files();
  // Two files have the wrong size, but only odd.png is expected in the message: the first mismatch
  // ends the run, and odder.png is not mentioned.
  const ProgramResult refused = Run({"--frames", "a.png", "b.png", "odd.png", "c.png", "odder.png"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "dotpack: odd.png: this picture is 9 x 9 pixels, the table's first frame 13 x 7: the frames of a table "
            "share one size; give --size=WxH to fit every frame to it\n");
  EXPECT_EQ(Files(), before) << "nothing is written";

  // With a size given, every picture is fitted to it before it enters the table, so inputs of 13 x
  // 7, 9 x 9 and 5 x 5 can share one.
  const ProgramResult fitted = Run({"--frames", "--size=16x8", "--fit=stretch", "a.png", "odd.png", "odder.png"});
  ASSERT_EQ(fitted.status, 0) << fitted.err;
  const std::string text = Read("a.c");
  EXPECT_EQ(dotpack_test::FrameTexts(text).size(), 3U);
  // The macros give the size asked for and not that of the first picture.
  EXPECT_NE(text.find("#define A_WIDTH 16\n#define A_HEIGHT 8\n"), std::string::npos) << text;
}

TEST_F(DotpackFrames, RawBytesAndPbmImagesFollowOneAnotherAndXbmIsRefused) {
  // Only the files are needed here; the expected bytes come from the program itself.
  ThreeFrames();
  for (const std::string format : {"bin", "pbm"}) {
    SCOPED_TRACE(format);
    std::string expected;
    for (const char* name : {"a", "b", "c"}) {
      // Each single run overwrites the same output file, so it has to be read before the next run
      // starts.
      ASSERT_EQ(Run({"--format=" + format, "-o", "one." + format, std::string(name) + ".png"}).status, 0);
      expected += Read("one." + format);
    }
    const ProgramResult result = Run({"--frames", "--format=" + format, "a.png", "b.png", "c.png"});
    ASSERT_EQ(result.status, 0) << result.err;
    // Without -o the table is named after the first input, so it is a.bin or a.pbm.
    EXPECT_EQ(Read("a." + format), expected);
  }
  const ProgramResult xbm = Run({"--frames", "--format=xbm", "a.png", "b.png"});
  EXPECT_EQ(xbm.status, 2);
  EXPECT_EQ(xbm.err,
            "dotpack: --frames needs --format c, bin or pbm: an X bitmap holds one picture\n"
            "Try 'dotpack --help' for more information.\n");
  // The header is named after the first input, a.h, which is also the name given with -o. One file
  // would overwrite the other, so the run is refused.
  const ProgramResult clash = Run({"--frames", "--header", "-o", "a.h", "a.png", "b.png"});
  EXPECT_EQ(clash.status, 2);
  EXPECT_EQ(clash.err,
            "dotpack: a.png: its output and its header would both be a.h; give the output another name with -o\n");
}

#if DOTPACK_READS_GIF
TEST_F(DotpackFrames, AnAnimatedGifGivesEveryFrameAndItsDelay) {
  const auto convert = formats_test::FindConvert();
  // The animated file is made by an outside tool, so without it the test is skipped and does not
  // fail.
  if (!convert) GTEST_SKIP() << "ImageMagick's convert is not installed (Debian package imagemagick)";
  const std::vector<Pixels> frames = ThreeFrames();
  // In ImageMagick a -delay holds for the images read after it, in hundredths of a second: 10 for
  // a.png, and 25 for both b.png and c.png. In milliseconds that is the 100, 250, 250 expected
  // below.
  formats_test::Convert(*convert, {"-delay", "10", "a.png", "-delay", "25", "b.png", "c.png", "anim.gif"}, Dir());
  const ProgramResult result = Run({"--frames", "--for=adafruit-gfx", "--header", "anim.gif"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string text = Read("anim.c");
  ExpectDrawn(text, frames);
  EXPECT_NE(text.find("const unsigned long anim_delays[ANIM_FRAMES] = {\n  100, 250, 250,\n};\n"), std::string::npos)
      << text;
  EXPECT_NE(Read("anim.h").find("extern const unsigned long anim_delays[ANIM_FRAMES];"), std::string::npos);

  // Without --frames, a GIF file is its first frame, as ever.
  ASSERT_EQ(Run({"--for=adafruit-gfx", "-o", "first.c", "anim.gif"}).status, 0);
  // The output holds one plain array here, so its whole text goes to ArrayValues without being
  // split into frames.
  dotpack_test::Canvas first(13, 7, false);
  dotpack_test::AdafruitDrawBitmap(first, 0, 0, dotpack_test::ArrayValues(Read("first.c")), 13, 7);
  EXPECT_EQ(first.pixels, frames[0]);

  // A PNG file among them has no delay: the table has none.
  const ProgramResult mixed = Run({"--frames", "-o", "mixed.c", "anim.gif", "a.png"});
  ASSERT_EQ(mixed.status, 0) << mixed.err;
  // The GIF file adds its three frames in place and a.png follows as the fourth. That is the same
  // picture as the first frame, so frames[0] stands at both ends.
  ExpectDrawn(Read("mixed.c"), {frames[0], frames[1], frames[2], frames[0]});
  EXPECT_EQ(Read("mixed.c").find("_delays"), std::string::npos);
}
#endif

}  // namespace
