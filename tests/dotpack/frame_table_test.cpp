// Tables of frames (--frames) as each --for target's library reads them:
// every frame NAME[i] drawn by the model of the library's call must be that
// frame pixel for pixel, the comment must give the call for frame i, the
// macros the table's shape; the delays, the header, and the raw bytes and
// PBM images one after another.
#include <gtest/gtest.h>

#include <regex>

#include "dotpack/conversion.h"
#include "dotpack/frame_table.h"
#include "dotpack/options.h"
#include "tests/dotpack/bit_picture.h"
#include "tests/dotpack/display_ram.h"
#include "tests/dotpack/target_libraries.h"

namespace {

using dotpack_test::Bytes;
using dotpack_test::Canvas;
using dotpack_test::Pixels;

using dotpack_test::RandomPixels;

using dotpack_test::BitPicture;
using dotpack_test::Text;

// Builds tables of frames in memory and checks the text written for them. OptionsOf parses a
// command line, TableOf converts each picture under those options, and Written renders the table
// as text. The tests then either hand each frame's part of the text to a model of the library's
// drawing call and compare pixels, or search the text for declarations and macros. The encoder
// declared here adds nothing around the bytes, so a table gets exactly what the conversion
// produced.
struct LayoutBytes final : dotpack::Encoder {
  void Begin() override {}
  void Chunk(std::span<const std::uint8_t> bytes) override { kept.insert(kept.end(), bytes.begin(), bytes.end()); }
  void End() override {}
  Bytes kept;
};

// Going through the real parser gives the tests the same defaults and --for settings as a run of
// the program. The file name is only an argument here; the pictures come from memory.
dotpack::Options<char> OptionsOf(std::vector<std::string> arguments) {
  arguments.insert(arguments.end(), {"--frames", "pic.png"});
  auto parsed = dotpack::ParseCommandLine(arguments);
  // ADD_FAILURE does not stop the test, but the std::get after it throws when parsing failed.
  // Recording the message first keeps the reason visible.
  if (const auto* error = std::get_if<dotpack::UsageError>(&parsed)) ADD_FAILURE() << error->message;
  return std::get<dotpack::ParsedCommandLine<char>>(parsed).options;
}

// The table of `frames` as the program makes it, each frame through the whole conversion.
dotpack::FrameTable TableOf(const dotpack::Options<char>& options, const std::vector<Pixels>& frames,
                            std::vector<std::uint32_t> delays = {}) {
  dotpack::FrameTable table;
  for (const Pixels& pixels : frames) {
    BitPicture picture(pixels);
    // The bytes pile up over all chunks and are never cleared, so each frame needs an object of
    // its own.
    LayoutBytes bytes;
    // Prepare comes first because Convert needs the placement it returns.
    const dotpack::Placement placement = dotpack::Prepare(picture, options.geometry);
    dotpack::Convert(picture, placement, options.rule, options.geometry, {options.layout, options.bitOrder}, bytes);
    table.frames.push_back(bytes.kept);
  }
  // The size is taken from the first frame, so there must be at least one frame with at least one
  // row, and the others must match it.
  const auto width = static_cast<std::uint32_t>(frames[0][0].size());
  const auto height = static_cast<std::uint32_t>(frames[0].size());
  table.array = dotpack::Describe(options, "pic", width, height);
  table.array.frames = static_cast<std::uint32_t>(frames.size());
  // Must come before the move below, after which the vector's contents can no longer be relied on.
  table.array.delays = !delays.empty();
  table.delaysMs = std::move(delays);
  return table;
}

std::string Written(const dotpack::Options<char>& options, const dotpack::FrameTable& table) {
  Text out;
  dotpack::WriteFrameTable(options.format, table, out);
  return out.text;
}

std::size_t Macro(const std::string& text, const std::string& name) {
  std::smatch match;
  // The pattern wants digits and then the end of the line, so a macro with anything after its
  // number counts as missing. The caller then gets 0, with the failure already recorded.
  if (!std::regex_search(text, match, std::regex("#define " + name + " ([0-9]+)\n"))) {
    ADD_FAILURE() << "no " << name << " in " << text;
    return 0;
  }
  return std::stoul(match[1].str());
}

TEST(FrameTable, EveryFrameDrawnByTheLibrarysCallIsThatFrame) {
  using dotpack_test::kMargin;
  using dotpack_test::kX;
  using dotpack_test::kY;
  for (const dotpack_test::Library& library : dotpack_test::Libraries()) {
    SCOPED_TRACE(library.target);
    const auto options = OptionsOf({"--for=" + library.target});
    // Starting from 7 again for each library gives them all the same pictures: seeds 7 to 9 for
    // the first size, 10 to 12 for the second, 13 to 15 for the third.
    unsigned seed = 7;
    // Apart from the single pixel, no side is a multiple of 8, so the last byte of a row and the
    // last page are only partly used: 13 columns leave 3 bits over, and 17 rows reach one row into
    // a third page.
    for (const auto& [w, h] : std::vector<std::pair<std::size_t, std::size_t>>{{1, 1}, {13, 17}, {21, 5}}) {
      SCOPED_TRACE(::testing::Message() << w << " x " << h);
      const std::vector<Pixels> frames{RandomPixels(w, h, seed), RandomPixels(w, h, seed + 1),
                                       RandomPixels(w, h, seed + 2)};
      seed += 3;
      const std::string text = Written(options, TableOf(options, frames));
      const std::vector<std::string> frameTexts = dotpack_test::FrameTexts(text);
      ASSERT_EQ(frameTexts.size(), frames.size()) << text;
      EXPECT_EQ(Macro(text, "PIC_FRAMES"), frames.size());
      EXPECT_EQ(Macro(text, "PIC_WIDTH"), w);
      EXPECT_EQ(Macro(text, "PIC_HEIGHT"), h);
      for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "frame " << i);
        // Checked for each frame, since the macro stands for the length of every inner array.
        EXPECT_EQ(dotpack_test::ArrayValues(frameTexts[i]).size(), Macro(text, "PIC_FRAME_BYTES"));
        // The canvas is larger than the frame and starts in the library's background, so pixels
        // drawn outside the frame are caught too.
        Canvas canvas(w + kMargin, h + kMargin, library.background);
        try {
          library.draw(canvas, frameTexts[i], w, h);
        } catch (const std::exception& failure) {
          // A model that throws costs only this frame: the failure is recorded with the text, and
          // the loop goes on to the next one.
          ADD_FAILURE() << failure.what() << "\n" << text;
          continue;
        }
        // Wrong pixels are counted and not reported one by one, so a bad frame prints the text
        // once.
        std::size_t wrong = 0;
        for (std::size_t y = 0; y < canvas.height; ++y) {
          for (std::size_t x = 0; x < canvas.width; ++x) {
            // The frame is drawn with its corner at kX, kY, so canvas pixel (kX, kY) is compared
            // with the frame's pixel (0, 0), and everything outside the frame with the background.
            const bool inside = x >= kX && x < kX + w && y >= kY && y < kY + h;
            if (canvas.pixels[y][x] != (inside ? frames[i][y - kY][x - kX] : library.background)) ++wrong;
          }
        }
        EXPECT_EQ(wrong, 0U) << text;
        // These tables hold descriptors that point into a separate pic_map. Size and data must
        // both name the frame's own entry, or a frame would show another one's pixels.
        if (library.reads == dotpack_test::Reads::NotOnAvr) {
          const std::string data = "pic_map[" + std::to_string(i) + "]";
          EXPECT_NE(frameTexts[i].find(".data_size = sizeof " + data + ", .data = " + data + "}"), std::string::npos);
        }
      }
      // The call must be written with pic[i] and the size macros, so that it holds for any frame
      // of the table.
      EXPECT_NE(text.find(dotpack_test::Filled(library.call, "pic[i]", "PIC_WIDTH", "PIC_HEIGHT")), std::string::npos)
          << text;
    }
  }
}

TEST(FrameTable, TheFramebufferFramesAreTheDisplayRam) {
  const auto options = OptionsOf({"--for=framebuffer"});
  const std::vector<Pixels> frames{RandomPixels(20, 13, 1), RandomPixels(20, 13, 2)};
  const std::string text = Written(options, TableOf(options, frames));
  const std::vector<std::string> frameTexts = dotpack_test::FrameTexts(text);
  ASSERT_EQ(frameTexts.size(), 2U);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // The bytes are compared directly with the model's display memory, because this target copies
    // a frame and makes no drawing call.
    EXPECT_EQ(dotpack_test::ArrayValues(frameTexts[i]), dotpack_test::DisplayRamWrites(frames[i])) << i;
  }
  // pic is a two-dimensional array, so sizeof pic[i] is the length of one frame and not of the
  // whole table.
  EXPECT_NE(text.find("memcpy_P(display.getBuffer(), pic[i], sizeof pic[i]);"), std::string::npos) << text;
  EXPECT_NE(text.find("const unsigned char pic[PIC_FRAMES][PIC_FRAME_BYTES] PROGMEM = {"), std::string::npos);
}

TEST(FrameTable, DelaysAndTheHeader) {
  // The same picture nine times is enough here, as only the text around the frames is checked.
  // Nine delays are one more than a line holds, so the last must wrap.
  const std::vector<Pixels> frames(9, RandomPixels(10, 3, 4));
  // 655350 does not fit in 16 bits, the size of an int on AVR, whereas unsigned long has at least
  // 32. The 0 must be kept as a delay like any other.
  const std::vector<std::uint32_t> delays{100, 20, 0, 655350, 40, 50, 60, 70, 80};
  for (const std::string target : {"u8g2", "lvgl8"}) {
    SCOPED_TRACE(target);
    const auto options = OptionsOf({"--for=" + target, "--header"});
    const dotpack::FrameTable table = TableOf(options, frames, delays);
    const std::string text = Written(options, table);
    EXPECT_NE(text.find("#include \"pic.h\"\n"), std::string::npos);
    EXPECT_EQ(text.find("#define PIC_FRAMES"), std::string::npos) << "the header defines the macros";
    EXPECT_NE(text.find("const unsigned long pic_delays[PIC_FRAMES] = {\n  100, 20, 0, 655350, 40, 50, 60, 70,\n"
                        "  80,\n};\n"),
              std::string::npos)
        << text;
    const std::string header = dotpack::HeaderText(table.array);
    EXPECT_EQ(Macro(header, "PIC_FRAMES"), 9U);
    // 10 pixels take 2 bytes, and 3 rows make 6; an lvgl8 frame is 8 bytes longer, 14 in all.
    EXPECT_EQ(Macro(header, "PIC_FRAME_BYTES"), 2U * 3 + (target == "lvgl8" ? 8 : 0));
    EXPECT_NE(header.find("extern const unsigned long pic_delays[PIC_FRAMES];"), std::string::npos);
    // For lvgl8 the table is an array of descriptors, for u8g2 a two-dimensional array of bytes,
    // and the header has to declare whichever the C file defines.
    EXPECT_NE(header.find(target == "lvgl8" ? "extern const lv_img_dsc_t pic[PIC_FRAMES];"
                                            : "extern const unsigned char pic[PIC_FRAMES][PIC_FRAME_BYTES] PROGMEM;"),
              std::string::npos)
        << header;
  }
  const auto plain = OptionsOf({});
  const std::string without = Written(plain, TableOf(plain, frames));
  EXPECT_EQ(without.find("_delays"), std::string::npos);
  EXPECT_NE(without.find("#define PIC_FRAMES 9\n"), std::string::npos) << "no header: the file defines the macros";
}

TEST(FrameTable, RawBytesAndPbmImagesFollowOneAnother) {
  const std::vector<Pixels> frames{RandomPixels(11, 4, 5), RandomPixels(11, 4, 6), RandomPixels(11, 4, 7)};
  for (const std::string format : {"bin", "pbm"}) {
    SCOPED_TRACE(format);
    const auto options = OptionsOf({"--format=" + format});
    // Delays are given although neither format has a place for them; the exact comparison below
    // shows that they add nothing to the output.
    const dotpack::FrameTable table = TableOf(options, frames, {10, 20, 30});
    std::string expected;
    for (const Bytes& frame : table.frames) {
      // Each PBM frame carries its own header, so the output is a row of complete images; raw
      // bytes have nothing between the frames.
      if (format == "pbm") expected += "P4\n11 4\n";
      expected.append(frame.begin(), frame.end());
    }
    // 11 pixels take 2 bytes a row, and there are 4 rows.
    EXPECT_EQ(table.frames[0].size(), 2U * 4);
    EXPECT_EQ(Written(options, table), expected);
  }
}

}  // namespace
