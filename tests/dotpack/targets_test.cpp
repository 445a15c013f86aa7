// Each --for target's C text drawn by a model of its library's call
// (draw_models.h, display_ram.h): every pixel of every picture of the table
// must come out as in the picture, the call in the comment must name the
// arguments in the order the library takes them, and the storage must be
// the memory the call reads on AVR.
#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "dotpack/conversion.h"
#include "dotpack/encoder.h"
#include "dotpack/options.h"
#include "dotpack/targets.h"
#include "tests/dotpack/bit_picture.h"
#include "tests/dotpack/display_ram.h"
#include "tests/dotpack/draw_models.h"
#include "tests/dotpack/row_collector.h"
#include "tests/dotpack/target_libraries.h"

namespace {

using dotpack_test::ArrayValues;
using dotpack_test::Bytes;
using dotpack_test::Canvas;
using dotpack_test::Field;
using dotpack_test::Filled;
using dotpack_test::kMargin;
using dotpack_test::kX;
using dotpack_test::kY;
using dotpack_test::Libraries;
using dotpack_test::Library;
using dotpack_test::Pixels;
using dotpack_test::Reads;

using dotpack_test::RandomPixels;

using dotpack_test::BitPicture;
using dotpack_test::Text;

// Puts a picture name after the options, so that callers list only the options they test. A usage
// error is recorded with its message, and std::get then throws, so a test never goes on with
// options it did not ask for.
dotpack::Options<char> OptionsOf(std::vector<std::string> arguments) {
  arguments.emplace_back("pic.png");
  auto parsed = dotpack::ParseCommandLine(arguments);
  if (const auto* error = std::get_if<dotpack::UsageError>(&parsed)) ADD_FAILURE() << error->message;
  return std::get<dotpack::ParsedCommandLine<char>>(parsed).options;
}

// The C text dotpack writes for the picture with these options, as the program writes it.
std::string CText(const dotpack::Options<char>& options, const Pixels& pixels) {
  // The name "pic" given to Describe here is the one the tests look for in the call. The text
  // gathers in `out`, which is declared before the encoder that writes to it and so outlives it.
  BitPicture picture(pixels);
  const auto array = dotpack::Describe(options, "pic", picture.Width(), picture.Height());
  Text out;
  const auto encoder = dotpack::MakeEncoder(options.format, array, out);
  const dotpack::Placement placement = dotpack::Prepare(picture, options.geometry);
  dotpack::Convert(picture, placement, options.rule, options.geometry, {options.layout, options.bitOrder}, *encoder);
  return out.text;
}

// Widths of 7, 8 and 9 lie around a byte's edge: 7 leaves one bit of its byte unused, 9 needs a
// second byte with seven unused. Heights such as 3, 17 and 30 do the same for layouts that pack
// eight rows into a byte. 0 x 4 has no pixels at all.
const std::vector<std::pair<std::size_t, std::size_t>> kSizes{{1, 1},  {7, 3},  {8, 8},    {9, 9},    {13, 17},
                                                              {21, 5}, {3, 30}, {128, 64}, {131, 70}, {0, 4}};

// The seed starts at 1 again for each library, so all of them draw the same ten pictures and a
// failure can be compared between targets.
TEST(Targets, EveryPixelDrawnByTheLibrarysCallIsThePictures) {
  for (const Library& library : Libraries()) {
    SCOPED_TRACE(library.target);
    const auto options = OptionsOf({"--for=" + library.target});
    unsigned seed = 1;
    for (const auto& [w, h] : kSizes) {
      SCOPED_TRACE(::testing::Message() << w << " x " << h);
      const Pixels pixels = RandomPixels(w, h, seed++);
      const std::string text = CText(options, pixels);
      // With the picture's corner at (3, 5) and 11 more pixels each way, 8 columns remain free to
      // its right and 6 rows below it. A model that draws padding bits or a row too many marks
      // these.
      Canvas canvas(w + kMargin, h + kMargin, library.background);
      try {
        library.draw(canvas, text, w, h);
      } catch (const std::exception& failure) {
        // An exception from a model becomes a failure that shows the text, and the loop goes on
        // with the next size.
        ADD_FAILURE() << failure.what() << "\n" << text;
        continue;
      }
      // Wrong pixels are counted and reported once: the largest canvas has 142 x 81 = 11502 of
      // them, and a failure for each would bury the text.
      std::size_t wrong = 0;
      for (std::size_t y = 0; y < canvas.height; ++y) {
        for (std::size_t x = 0; x < canvas.width; ++x) {
          // The subtractions below are unsigned and would wrap left of or above the picture, so
          // they are done only when this holds. For a width of 7, x from 3 to 9 is inside. For 0 x
          // 4 nothing is, and the whole canvas must keep its background.
          const bool inside = x >= kX && x < kX + w && y >= kY && y < kY + h;
          const bool expected = inside ? pixels[y - kY][x - kX] : library.background;
          if (canvas.pixels[y][x] != expected) ++wrong;
        }
      }
      EXPECT_EQ(wrong, 0U) << text;
      // For adafruit-gfx at 7 x 3 this looks for "display.drawBitmap(x, y, pic, 7, 3,
      // SSD1306_WHITE);".
      EXPECT_NE(text.find(Filled(library.call, "pic", std::to_string(w), std::to_string(h))), std::string::npos)
          << text;
    }
  }
}

// No drawing call stands between the array and the display here, so the bytes themselves are
// compared with those the display's RAM would receive.
TEST(Targets, TheFramebufferIsTheDisplayRam) {
  const auto options = OptionsOf({"--for=framebuffer"});
  unsigned seed = 3;
  for (const auto& [w, h] : kSizes) {
    SCOPED_TRACE(::testing::Message() << w << " x " << h);
    const Pixels pixels = RandomPixels(w, h, seed++);
    const std::string text = CText(options, pixels);
    const Bytes ram = dotpack_test::DisplayRamWrites(pixels);
    // A picture without pixels writes nothing to the RAM, but its array still holds one zero byte,
    // since standard C has no empty array.
    EXPECT_EQ(ArrayValues(text), ram.empty() ? Bytes{0} : ram);
    EXPECT_NE(text.find("memcpy_P(display.getBuffer(), pic, sizeof pic);"), std::string::npos) << text;
  }
}

// AVR has separate address spaces for flash and RAM: a call that reads flash gets other bytes when
// handed a RAM address, and the reverse. The drawing models can't notice this, so the storage is
// checked by itself.
TEST(Targets, TheStorageIsWhereTheCallReadsOnAvr) {
  for (const Library& library : Libraries()) {
    SCOPED_TRACE(library.target);
    const auto storage = OptionsOf({"--for=" + library.target}).storage;
    switch (library.reads) {
      case Reads::Flash:
        EXPECT_EQ(storage, dotpack::Storage::Progmem);
        break;
      case Reads::Ram:
        EXPECT_EQ(storage, dotpack::Storage::Plain);
        break;
      case Reads::NotOnAvr:
        EXPECT_EQ(storage, dotpack::Storage::Const);
        break;
    }
  }
  EXPECT_EQ(OptionsOf({"--for=framebuffer"}).storage, dotpack::Storage::Progmem);  // memcpy_P on AVR
}

// A check on the checks: if a model drew the picture correctly from bytes in the wrong order, the
// pixel test above would prove nothing.
TEST(Targets, TheModelsSeeAWrongLayoutAndAWrongBitOrder) {
  // Rows where drawXBMP wants the leftmost pixel in bit 0: the model must see the difference.
  const Pixels pixels = RandomPixels(13, 9, 4);
  // The explicit --bit-order overrides what --for=u8g2 chooses.
  const std::string msb = CText(OptionsOf({"--for=u8g2", "--bit-order=msb"}), pixels);
  Canvas canvas(13, 9, false);
  dotpack_test::U8g2DrawXbm(canvas, 0, 0, 13, 9, ArrayValues(msb));
  EXPECT_NE(canvas.pixels, pixels);
  // Pages where drawFastImage wants columns: the same bytes in another order.
  const std::string pages = CText(OptionsOf({"--for=thingpulse-fast", "--layout=pages"}), pixels);
  // The canvas is 24 x 20, leaving room for whole bytes of eight rows where the picture has nine
  // rows. It is cut back to 13 x 9 before comparing, because canvases of different sizes would be
  // unequal whatever was drawn.
  Canvas fast(13 + kMargin, 9 + kMargin, false);
  dotpack_test::ThingPulseDrawFastImage(fast, 0, 0, 13, 9, ArrayValues(pages));
  fast.pixels.resize(9);
  for (auto& row : fast.pixels) row.resize(13);
  EXPECT_NE(fast.pixels, pixels);
}

TEST(Targets, TheHeaderGivesTheCallWithTheSizeMacros) {
  for (const Library& library : Libraries()) {
    SCOPED_TRACE(library.target);
    auto options = OptionsOf({"--for=" + library.target, "--header"});
    const auto array = dotpack::Describe(options, "splash", 20, 10);
    const std::string header = dotpack::HeaderText(array);
    // The macros take the place of the numbers, as in "u8g2.drawXBMP(x, y, SPLASH_WIDTH,
    // SPLASH_HEIGHT, splash);".
    const std::string call = Filled(library.call, "splash", "SPLASH_WIDTH", "SPLASH_HEIGHT");
    EXPECT_NE(header.find(call), std::string::npos) << header;
    EXPECT_NE(header.find("#define SPLASH_WIDTH 20\n#define SPLASH_HEIGHT 10\n"), std::string::npos) << header;
    Text out;
    // Begin alone must write the call and the #include, so no picture is converted.
    dotpack::MakeEncoder(options.format, array, out)->Begin();
    EXPECT_NE(out.text.find(call), std::string::npos) << out.text;
    EXPECT_NE(out.text.find("#include \"splash.h\"\n"), std::string::npos) << out.text;
  }
}

TEST(Targets, AChangedChoiceDropsTheCallAndTheDescriptor) {
  const Pixels pixels = RandomPixels(9, 9, 5);
  // One choice is changed in each case: bit order, storage, layout. The second puts its option
  // before --for, which must not let --for win.
  for (const auto& arguments : std::vector<std::vector<std::string>>{{"--for=u8g2", "--bit-order=msb"},
                                                                     {"--storage=plain", "--for=adafruit-gfx"},
                                                                     {"--for=lvgl9", "--layout=pages"}}) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const std::string text = CText(OptionsOf(arguments), pixels);
    EXPECT_NE(text.find(": other options changed the bytes or storage it chose, so its call is not given"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("drawXBMP"), std::string::npos);
    EXPECT_EQ(text.find("lv_image_dsc_t"), std::string::npos);
  }
}

TEST(Targets, LvglHeadersHoldTheirSizes) {
  // The largest size is accepted and one pixel more on a single side is refused: 2047 is 2^11 - 1
  // and 65535 is 2^16 - 1. Without a descriptor there is no limit to check.
  EXPECT_EQ(dotpack::TooLargeFor(dotpack::Descriptor::Lvgl8, 2047, 2047), std::nullopt);
  EXPECT_EQ(dotpack::TooLargeFor(dotpack::Descriptor::Lvgl8, 2048, 1),
            "the picture is 2048 x 1 pixels; LVGL 8's image header holds at most 2047 x 2047: make it smaller, or "
            "use --for=lvgl9");
  EXPECT_EQ(dotpack::TooLargeFor(dotpack::Descriptor::Lvgl9, 65535, 65535), std::nullopt);
  EXPECT_NE(dotpack::TooLargeFor(dotpack::Descriptor::Lvgl9, 1, 65536), std::nullopt);
  EXPECT_EQ(dotpack::TooLargeFor(dotpack::Descriptor::None, 100000, 100000), std::nullopt);
}

TEST(Targets, C89TextHasBlockCommentsOnly) {
  const Pixels pixels = RandomPixels(0, 2, 6);  // no pixels: the filler's comment too
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"--c89"}, {"--c89", "--for=gxepd2"}, {"--c89", "--storage=const"}, {"--c89", "--format=xbm"}}) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const std::string text = CText(OptionsOf(arguments), pixels);
    // The search covers the whole text, so a "//" within a block comment would fail as well.
    EXPECT_EQ(text.find("//"), std::string::npos) << text;
  }
  EXPECT_NE(CText(OptionsOf({"--c89"}), pixels).find("  0x00,  /* no pixels */\n"), std::string::npos);
}

}  // namespace
