// Every frame of a GIF file, written in the test with giflib's encoder: each
// frame the whole screen as viewers show it, over what the frames before it
// left (transparent pixels show what is under them), after the disposal of
// the frame before (left, cleared to transparent, or put back as it was);
// the delays in milliseconds; and ImageMagick's coalesced frames of the same
// file where it is installed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture/picture_failure.h"
#include "tests/formats/picture_files.h"
#include "tests/support/run_program.h"

#if DOTPACK_READS_GIF
#include <gif_lib.h>
#endif

namespace {

using formats_test::Bytes;
using formats_test::Rgba;

#if DOTPACK_READS_GIF

// The palette's colours by the letters the expected screens use; '.' is transparent.
struct Colour {
  char letter;
  GifColorType rgb;
};
const std::vector<Colour> kPalette{{'K', {0, 0, 0}},    {'R', {255, 0, 0}},     {'G', {0, 255, 0}},
                                   {'B', {0, 0, 255}},  {'W', {255, 255, 255}}, {'t', {9, 9, 9}},
                                   {'x', {90, 90, 90}}, {'y', {200, 200, 200}}};
constexpr int kTransparent = 5;  // the index frames name as transparent

struct Frame {
  int left, top, width, height;
  std::string indices;  // a letter of kPalette a pixel, rows one after another
  std::optional<GraphicsControlBlock> control;
};

int WriteBytes(GifFileType* file, const GifByteType* bytes, int count) {
  auto& out = *static_cast<Bytes*>(file->UserData);
  out.insert(out.end(), bytes, bytes + count);
  return count;
}

int IndexOf(char letter) {
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    if (kPalette[i].letter == letter) return static_cast<int>(i);
  }
  ADD_FAILURE() << "no colour " << letter;
  return 0;
}

Bytes Gif(int width, int height, const std::vector<Frame>& frames) {
  Bytes out;
  int error = 0;
  GifFileType* file = EGifOpen(&out, WriteBytes, &error);
  if (file == nullptr) {
    ADD_FAILURE() << "EGifOpen: " << error;
    return out;
  }
  std::vector<GifColorType> colours;
  for (const Colour& colour : kPalette) colours.push_back(colour.rgb);
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
  EGifSetGifVersion(file, true);
  EXPECT_EQ(EGifPutScreenDesc(file, width, height, 8, 0, map), GIF_OK);
  for (const Frame& frame : frames) {
    if (frame.control) {
      GifByteType extension[4];
      EGifGCBToExtension(&*frame.control, extension);
      EXPECT_EQ(EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, 4, extension), GIF_OK);
    }
    EXPECT_EQ(EGifPutImageDesc(file, frame.left, frame.top, frame.width, frame.height, false, nullptr), GIF_OK);
    for (int y = 0; y < frame.height; ++y) {
      std::vector<GifPixelType> row;
      for (int x = 0; x < frame.width; ++x) {
        const char letter = frame.indices.at(static_cast<std::size_t>(y * frame.width + x));
        row.push_back(static_cast<GifPixelType>(letter == '.' ? kTransparent : IndexOf(letter)));
      }
      EXPECT_EQ(EGifPutLine(file, row.data(), frame.width), GIF_OK);
    }
  }
  EXPECT_EQ(EGifCloseFile(file, &error), GIF_OK) << error;
  GifFreeMapObject(map);
  return out;
}

// The screen as letters, rows separated by '/'.
Rgba Screen(int width, int height, const std::string& letters) {
  Rgba picture{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}};
  for (const char letter : letters) {
    if (letter == '/') continue;
    if (letter == '.') {
      picture.pixels.insert(picture.pixels.end(), {0, 0, 0, 0});
      continue;
    }
    const GifColorType& rgb = kPalette[static_cast<std::size_t>(IndexOf(letter))].rgb;
    picture.pixels.insert(picture.pixels.end(), {rgb.Red, rgb.Green, rgb.Blue, 255});
  }
  return picture;
}

GraphicsControlBlock Control(int disposal, int delay, int transparent = kTransparent) {
  return {disposal, false, delay, transparent};
}

// Six frames on a 6 x 4 screen, each disposal after each other.
const std::vector<Frame> kFrames{
    {0, 0, 6, 4, "RRRRRRRRRRRRRRRRRRRRRRRR", Control(DISPOSE_DO_NOT, 10)},
    {1, 1, 2, 2, ".GGG", Control(DISPOSE_PREVIOUS, 20)},
    {3, 1, 2, 2, "BBBB", Control(DISPOSE_BACKGROUND, 30)},
    {0, 0, 1, 1, "W", std::nullopt},
    {2, 0, 3, 1, "G.G", Control(DISPOSAL_UNSPECIFIED, 7)},
    {0, 3, 6, 1, "KKKKKK", Control(DISPOSE_PREVIOUS, 0)},
};
const std::vector<std::string> kScreens{
    "RRRRRR/RRRRRR/RRRRRR/RRRRRR",  // the first frame alone
    "RRRRRR/RRGRRR/RGGRRR/RRRRRR",  // a transparent pixel shows the red under it
    "RRRRRR/RRRBBR/RRRBBR/RRRRRR",  // the green frame put back as it was before it
    "WRRRRR/RRR..R/RRR..R/RRRRRR",  // the blue frame cleared to transparent
    "WRGRGR/RRR..R/RRR..R/RRRRRR",  // no control block: left in place
    "WRGRGR/RRR..R/RRR..R/KKKKKK",
};
const std::vector<std::uint32_t> kDelays{100, 200, 300, 0, 70, 0};

TEST(GifAnimation, EveryFrameIsTheScreenAsViewersShowIt) {
  const Bytes file = Gif(6, 4, kFrames);
  std::vector<std::uint32_t> delays;
  const std::vector<Rgba> frames = formats_test::DecodeFrames(file, &delays);
  ASSERT_EQ(frames.size(), kScreens.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_TRUE(formats_test::Same(frames[i], Screen(6, 4, kScreens[i]))) << "frame " << i;
  }
  EXPECT_EQ(delays, kDelays);
  // The first frame is what dotpack reads of the file without --frames.
  EXPECT_EQ(formats_test::Decode(file), frames[0]);
}

TEST(GifAnimation, FramesBeyondTheScreenAreCut) {
  // giflib's encoder keeps frames inside the screen: the screen is made smaller afterwards.
  Bytes file = Gif(6, 4,
                   {{0, 0, 6, 4, "RRRRRRRRRRRRRRRRRRRRRRRR", Control(DISPOSE_BACKGROUND, 5)},
                    {3, 2, 3, 2, "GGGBBB", Control(DISPOSE_PREVIOUS, 5)},
                    {0, 0, 1, 1, "W", std::nullopt}});
  file[6] = 4;  // the screen's width, little-endian
  file[8] = 3;  // its height
  const std::vector<Rgba> frames = formats_test::DecodeFrames(file);
  ASSERT_EQ(frames.size(), 3U);
  EXPECT_TRUE(formats_test::Same(frames[0], Screen(4, 3, "RRRR/RRRR/RRRR")));
  EXPECT_TRUE(formats_test::Same(frames[1], Screen(4, 3, "..../..../...G")));
  EXPECT_TRUE(formats_test::Same(frames[2], Screen(4, 3, "W.../..../....")));
}

TEST(GifAnimation, ImageMagickCoalescesTheFramesAlike) {
  const auto convert = formats_test::FindConvert();
  if (!convert) GTEST_SKIP() << "ImageMagick's convert is not installed (Debian package imagemagick)";
  const testing_support::ScratchDirectory scratch;
  // ImageMagick carries a control block on to the frames after it that have
  // none, where the format and browsers let it speak for its frame alone.
  std::vector<Frame> controlled = kFrames;
  controlled[3].control = Control(DISPOSE_DO_NOT, 0);
  const Bytes file = Gif(6, 4, controlled);
  testing_support::WriteFile(scratch.Path() / "made.gif", file);
  formats_test::Convert(*convert, {"made.gif", "-coalesce", "frame-%d.pam"}, scratch.Path());
  const std::vector<Rgba> frames = formats_test::DecodeFrames(file);
  ASSERT_EQ(frames.size(), kScreens.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const Rgba shown =
        formats_test::ImageMagickReading(*convert, "frame-" + std::to_string(i) + ".pam", scratch.Path());
    EXPECT_TRUE(
        formats_test::Same(formats_test::WithoutHiddenColours(frames[i]), formats_test::WithoutHiddenColours(shown)))
        << "frame " << i;
  }
}

TEST(GifAnimation, TheScreenIsAskedForBeforeItIsMade) {
  const Bytes file = Gif(6, 4, kFrames);
  EXPECT_THROW(formats_test::DecodeFrames(file, nullptr, [](std::uint64_t) noexcept { return false; }),
               dotpack::PictureFailure);
  // A frame cut short names the frame.
  const Bytes cut(file.begin(), file.end() - 8);
  try {
    (void)formats_test::DecodeFrames(cut);
    ADD_FAILURE() << "a cut file was read";
  } catch (const dotpack::PictureFailure& failure) {
    EXPECT_EQ(std::string(failure.what()),
              "this GIF file ends early, before the last row of its frame 6; it may be cut short, try obtaining it "
              "again");
  }
}

#endif

}  // namespace
