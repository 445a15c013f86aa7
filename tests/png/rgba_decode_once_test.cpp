// RGBA rows straight from the one reading of a file (PngReader::ReadRgba)
// against the rows read once more after a whole read (ReplayRgbaRows): the
// same rows for every colour type, depth, tRNS, gamma and interlacing, on
// the threads where the image is large enough, started again where the fast
// path gives up; and the same failures as ReadPng's, in the same order.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#if DOTSMITH_FAST_INFLATE
#include "png/fast/fast_path.h"
#endif
#include "png/png_reader.h"
#include "png/rgba_rows.h"
#include "png/stream/byte_source.h"
#include "png/stream/fault.h"
#include "tests/support/crafted_corpus.h"
#include "tests/support/decoding.h"
#include "tests/support/deflate_writer.h"
#include "tests/support/failure_line.h"
#include "tests/support/png_builder.h"
#if DOTSMITH_FAST_INFLATE
#include "inflate/isal_library.h"
#endif

namespace {

using dotsmith::png::MemorySource;
using dotsmith::png::PngReader;
using testing_support::Bytes;
using testing_support::PngBuilder;
using testing_support::SampleImage;

bool FastPathAvailable() {
#if DOTSMITH_FAST_INFLATE
  return dotsmith::inflate::SystemIsal().has_value();
#else
  return false;
#endif
}

class ForwardOnlySource final : public dotsmith::png::ByteSource {
public:
  explicit ForwardOnlySource(const Bytes& bytes) : inner_(bytes) {}
  std::size_t Read(std::span<std::uint8_t> buffer) override { return inner_.Read(buffer); }
  bool Seek(std::uint64_t /*offset*/) override { return false; }

private:
  MemorySource inner_;
};

// Keeps the rows; starting again forgets them. With `faultAtRow`, the first
// time that row comes it raises a reader's fault, as a sink out of memory
// would: the fast path then gives up and zlib sends every row again.
class CollectedRows final : public dotsmith::png::RgbaRowSink {
public:
  explicit CollectedRows(bool canStartAgain = true, std::size_t faultAtRow = SIZE_MAX)
      : canStartAgain_(canStartAgain), faultAtRow_(faultAtRow) {}

  void Row(std::uint32_t y, std::span<const std::uint8_t> rgba) override {
    if (y != rows.size()) outOfOrder = true;
    if (std::this_thread::get_id() != testThread_) onAnotherThread = true;
    if (rows.size() == faultAtRow_) {
      faultAtRow_ = SIZE_MAX;
      dotsmith::png::Fail(dotsmith::png::FaultKind::OutOfMemory);
    }
    rows.emplace_back(rgba.begin(), rgba.end());
  }
  [[nodiscard]] bool CanStartAgain() const override { return canStartAgain_; }
  void StartAgain() override {
    rows.clear();
    ++startedAgain;
  }

  std::vector<Bytes> rows;
  int startedAgain = 0;
  bool outOfOrder = false;
  bool onAnotherThread = false;

private:
  bool canStartAgain_;
  std::size_t faultAtRow_;
  std::thread::id testThread_ = std::this_thread::get_id();
};

std::vector<Bytes> ReplayedRows(const Bytes& file) {
  MemorySource source(file);
  const auto png = dotsmith::png::ReadPngWithReplay(source, platform::CanReserveAddressSpace);
  CollectedRows sink(false);
  EXPECT_TRUE(dotsmith::png::ReplayRgbaRows(source, png.replay, sink));
  return sink.rows;
}

// The rows of one reading into `sink`; false when the reader could not send them.
bool DecodeOnce(dotsmith::png::ByteSource& source, CollectedRows& sink) {
  PngReader reader(source, platform::CanReserveAddressSpace);
  const dotsmith::png::ImageHeader header = reader.Header();
  const bool sent = reader.ReadRgba(sink);
  EXPECT_FALSE(sink.outOfOrder);
  if (sent) {
    EXPECT_EQ(sink.rows.size(), header.height);
  }
  return sent;
}

TEST(RgbaDecodeOnce, EveryCraftedFileGivesTheReplayedRows) {
  for (const auto& file : testing_support::CraftedCorpus()) {
    MemorySource source(file.bytes);
    CollectedRows sink;
    ASSERT_TRUE(DecodeOnce(source, sink)) << file.name;
    EXPECT_EQ(sink.rows, ReplayedRows(file.bytes)) << file.name;
    EXPECT_EQ(sink.startedAgain, 0) << file.name;
  }
}

// Samples of every kind over the whole range, with runs of black.
SampleImage LargeImage(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colourType) {
  SampleImage image = SampleImage::Filled(width, height, depth, colourType);
  const std::uint32_t top = depth == 16 ? 65535U : (1U << depth) - 1U;
  std::uint32_t state = 7;
  for (std::size_t i = 0; i < image.samples.size(); ++i) {
    state = state * 1103515245U + 12345U;
    image.samples[i] = i % 977 < 120 ? 0 : (state >> 8) % (top + 1);
  }
  return image;
}

struct LargeCase {
  const char* name;
  SampleImage image;
  bool interlaced;
  std::function<void(PngBuilder&)> beforeData;
};

Bytes FileOf(const LargeCase& c) {
  PngBuilder builder;
  builder.Header(c.image.width, c.image.height, c.image.bitDepth, c.image.colourType, c.interlaced ? 1 : 0);
  c.beforeData(builder);
  builder.ImageData(
      testing_support::Compress(testing_support::Scanlines(c.image, c.interlaced, testing_support::CyclingFilters())),
      65536);
  builder.End();
  return builder.Data();
}

std::vector<std::array<std::uint8_t, 3>> Palette() {
  std::vector<std::array<std::uint8_t, 3>> entries(256);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 3), static_cast<std::uint8_t>(i * 7)};
  }
  return entries;
}

// Each has at least 4 MiB of rows: enough for the fast path.
std::vector<LargeCase> LargeCases() {
  const auto none = [](PngBuilder&) {};
  return {
      {"8-bit truecolour", LargeImage(1200, 1200, 8, 2), false, none},
      {"8-bit truecolour under gamma, with tRNS", LargeImage(1200, 1200, 8, 2), false,
       [](PngBuilder& b) {
         b.Gamma(45455);
         b.Chunk("tRNS", {0, 0, 0, 0, 0, 0});
       }},
      {"16-bit truecolour with alpha", LargeImage(760, 760, 16, 6), false, none},
      {"8-bit grey with alpha", LargeImage(1500, 1500, 8, 4), false, none},
      {"16-bit grey with tRNS", LargeImage(1500, 1500, 16, 0), false,
       [](PngBuilder& b) {
         b.Chunk("tRNS", {0, 0});
       }},
      {"1-bit grey", LargeImage(6000, 6000, 1, 0), false, none},
      {"4-bit palette with tRNS", LargeImage(4200, 4200, 4, 3), false,
       [](PngBuilder& b) {
         b.Palette(Palette());
         b.Chunk("tRNS", {0, 17, 255, 128});
       }},
      {"8-bit palette under gamma", LargeImage(2100, 2100, 8, 3), false,
       [](PngBuilder& b) {
         b.Gamma(20000);
         b.Palette(Palette());
       }},
      {"interlaced 8-bit truecolour", LargeImage(1200, 1200, 8, 2), true, none},
  };
}

// Whether the decoder takes its threads for the case's image.
bool TakesTheThreads(const LargeCase& c) {
#if DOTSMITH_FAST_INFLATE
  const dotsmith::png::ImageHeader header{c.image.width, c.image.height, c.image.bitDepth, c.image.colourType, false};
  return FastPathAvailable() && !c.interlaced && dotsmith::png::FastPathPays(header);
#else
  return FastPathAvailable() && !c.interlaced;
#endif
}

TEST(RgbaDecodeOnce, LargeImagesGiveTheReplayedRowsOnTheRowThread) {
  for (const LargeCase& c : LargeCases()) {
    SCOPED_TRACE(c.name);
    const Bytes file = FileOf(c);
    const std::vector<Bytes> replayed = ReplayedRows(file);
    CollectedRows restartable;
    MemorySource source(file);
    ASSERT_TRUE(DecodeOnce(source, restartable));
    EXPECT_TRUE(restartable.rows == replayed);
    EXPECT_EQ(restartable.startedAgain, 0);
    // A plain image's rows are expanded and taken on the decoder's row thread,
    // where the threads pay for an image of its kind.
    EXPECT_EQ(restartable.onAnotherThread, TakesTheThreads(c));

    // A sink that cannot forget, or a source that cannot go back: zlib alone, the same rows.
    CollectedRows keeping(false);
    MemorySource again(file);
    ASSERT_TRUE(DecodeOnce(again, keeping));
    EXPECT_TRUE(keeping.rows == replayed);
    EXPECT_FALSE(keeping.onAnotherThread);
    if (!c.interlaced) {
      CollectedRows forward;
      ForwardOnlySource pipe(file);
      ASSERT_TRUE(DecodeOnce(pipe, forward));
      EXPECT_TRUE(forward.rows == replayed);
      EXPECT_FALSE(forward.onAnotherThread);
    }
  }
}

TEST(RgbaDecodeOnce, AnInterlacedImageFromASourceThatCannotGoBackSendsNoRow) {
  const LargeCase c = LargeCases().back();
  ASSERT_TRUE(c.interlaced);
  const Bytes file = FileOf(c);
  ForwardOnlySource pipe(file);
  CollectedRows sink;
  EXPECT_FALSE(DecodeOnce(pipe, sink));
  EXPECT_TRUE(sink.rows.empty());
}

#if DOTSMITH_FAST_INFLATE
TEST(RgbaDecodeOnce, WhereTheFastPathGivesUpHalfwayTheRowsStartAgain) {
  ASSERT_TRUE(FastPathAvailable()) << "the build found ISA-L, so the system has it";
  const LargeCase c = LargeCases().front();
  const Bytes file = FileOf(c);
  CollectedRows sink(true, 700);
  MemorySource source(file);
  ASSERT_TRUE(DecodeOnce(source, sink));
  EXPECT_EQ(sink.startedAgain, 1);
  EXPECT_TRUE(sink.rows == ReplayedRows(file));
}
#endif

TEST(RgbaDecodeOnce, AStreamOnlyTheFastInflaterTakesFailsAsReadPngFails) {
  // zlib refuses the code; ISA-L would take it and give black rows.
  const std::uint32_t side = 1200;
  const std::size_t rows = (std::size_t{3} * side + 1) * side;
  PngBuilder builder;
  builder.Header(side, side, 8, 2).ImageData(testing_support::ZerosWithIncompleteDistanceCode(rows), 65536).End();
  const Bytes& file = builder.Data();
  const std::string expected = testing_support::DecodeVerdict(file);
  ASSERT_NE(expected, testing_support::kNoFailure);

  CollectedRows fast;
  MemorySource source(file);
  EXPECT_EQ(testing_support::FailureLine([&] { (void)DecodeOnce(source, fast); }), expected);
  EXPECT_EQ(fast.startedAgain, FastPathAvailable() ? 1 : 0);
  // What reached the sink in the end is what zlib alone gave before failing.
  CollectedRows zlib;
  ForwardOnlySource pipe(file);
  EXPECT_EQ(testing_support::FailureLine([&] { (void)DecodeOnce(pipe, zlib); }), expected);
  EXPECT_TRUE(fast.rows == zlib.rows);
}

// A PLTE or tRNS chunk after the image data changes the colours that the
// replay (after the whole file) gives: the rows start again where they can.
TEST(RgbaDecodeOnce, ColoursChangedAfterTheImageDataSendTheRowsAgain) {
  const SampleImage indexed = LargeImage(40, 30, 8, 3);
  const SampleImage truecolour = LargeImage(40, 30, 8, 2);
  const Bytes indexedData =
      testing_support::Compress(testing_support::Scanlines(indexed, false, testing_support::CyclingFilters()));
  const Bytes truecolourData =
      testing_support::Compress(testing_support::Scanlines(truecolour, false, testing_support::CyclingFilters()));
  std::vector<std::array<std::uint8_t, 3>> other = Palette();
  for (auto& entry : other) entry[0] = static_cast<std::uint8_t>(255 - entry[0]);
  struct Case {
    const char* name;
    Bytes file;
    Bytes withTheColoursAtTheData;  // the same image without the chunks after its data
  };
  const std::vector<Case> cases{
      {"a second palette",
       PngBuilder().Header(40, 30, 8, 3).Palette(Palette()).ImageData(indexedData).Palette(other).End().Data(),
       PngBuilder().Header(40, 30, 8, 3).Palette(Palette()).ImageData(indexedData).End().Data()},
      {"the only palette", PngBuilder().Header(40, 30, 8, 3).ImageData(indexedData).Palette(other).End().Data(),
       PngBuilder().Header(40, 30, 8, 3).ImageData(indexedData).End().Data()},
      {"palette transparency",
       PngBuilder().Header(40, 30, 8, 3).Palette(Palette()).ImageData(indexedData).Chunk("tRNS", {0, 9}).End().Data(),
       PngBuilder().Header(40, 30, 8, 3).Palette(Palette()).ImageData(indexedData).End().Data()},
      {"a transparent colour",
       PngBuilder().Header(40, 30, 8, 2).ImageData(truecolourData).Chunk("tRNS", {0, 0, 0, 0, 0, 0}).End().Data(),
       PngBuilder().Header(40, 30, 8, 2).ImageData(truecolourData).End().Data()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Bytes> replayed = ReplayedRows(c.file);
    ASSERT_NE(replayed, ReplayedRows(c.withTheColoursAtTheData)) << "the late chunk changes nothing";
    CollectedRows restartable;
    MemorySource source(c.file);
    ASSERT_TRUE(DecodeOnce(source, restartable));
    EXPECT_EQ(restartable.startedAgain, 1);
    EXPECT_EQ(restartable.rows, replayed);
    // Where the rows cannot be sent again, they keep the colours at the image data.
    CollectedRows keeping(false);
    MemorySource again(c.file);
    ASSERT_TRUE(DecodeOnce(again, keeping));
    EXPECT_EQ(keeping.rows, ReplayedRows(c.withTheColoursAtTheData));
    CollectedRows forward;
    ForwardOnlySource pipe(c.file);
    ASSERT_TRUE(DecodeOnce(pipe, forward));
    EXPECT_EQ(forward.startedAgain, 0);
    EXPECT_EQ(forward.rows, keeping.rows);
  }
  // A gAMA chunk after the data changes neither: samples take the table at the data.
  const Bytes lateGamma = PngBuilder().Header(40, 30, 8, 2).ImageData(truecolourData).Gamma(20000).End().Data();
  CollectedRows sink;
  MemorySource source(lateGamma);
  ASSERT_TRUE(DecodeOnce(source, sink));
  EXPECT_EQ(sink.startedAgain, 0);
  EXPECT_EQ(sink.rows, ReplayedRows(lateGamma));
}

// The outcome of each way of reading a file: its failure line, or its pixels.
struct Readings {
  std::string readPng;
  std::string bits;
  std::string rgba;
};

Readings ReadEachWay(const Bytes& file) {
  Readings result;
  std::string pixels;
  result.readPng =
      testing_support::FailureLine([&] { pixels = testing_support::BitsOf(testing_support::Decode(file)); });
  if (result.readPng == testing_support::kNoFailure) result.readPng = pixels;
  result.bits = testing_support::FailureLine([&] {
    MemorySource source(file);
    PngReader reader(source, platform::CanReserveAddressSpace);
    pixels = testing_support::BitsOf(reader.ReadBits());
  });
  if (result.bits == testing_support::kNoFailure) result.bits = pixels;
  result.rgba = testing_support::FailureLine([&] {
    MemorySource source(file);
    CollectedRows sink;
    (void)DecodeOnce(source, sink);
  });
  return result;
}

TEST(RgbaDecodeOnce, FailuresAreReadPngsForDamagedCopiesOfEveryCraftedFile) {
  std::size_t failed = 0;
  for (const auto& file : testing_support::CraftedCorpus()) {
    const Bytes& whole = file.bytes;
    std::vector<std::pair<std::string, Bytes>> damaged;
    // Cuts spread over the file and every cut in its last chunks; flips spread over it.
    const std::size_t step = std::max<std::size_t>(1, whole.size() / 40);
    for (std::size_t at = 0; at < whole.size(); at += step) {
      damaged.emplace_back("cut at " + std::to_string(at),
                           Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(at)));
      Bytes flipped = whole;
      flipped[at] ^= static_cast<std::uint8_t>(1U << (at % 8));
      damaged.emplace_back("bit flipped at " + std::to_string(at), flipped);
    }
    for (std::size_t at = whole.size() - std::min<std::size_t>(whole.size(), 40); at < whole.size(); ++at) {
      damaged.emplace_back("cut at " + std::to_string(at),
                           Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(at)));
    }
    for (const auto& [name, bytes] : damaged) {
      const Readings readings = ReadEachWay(bytes);
      EXPECT_EQ(readings.bits, readings.readPng) << file.name << ", " << name;
      if (readings.readPng.starts_with("E")) {
        ++failed;
        EXPECT_EQ(readings.rgba, readings.readPng) << file.name << ", " << name;
      } else {
        EXPECT_EQ(readings.rgba, testing_support::kNoFailure) << file.name << ", " << name;
      }
    }
  }
  EXPECT_GT(failed, 1000U);  // most cuts and many flips fail
}

// The bit image is not had before the bits are asked for, but it must be
// obtainable where ReadPng allocates it: at the header, before later faults.
TEST(RgbaDecodeOnce, TheBitImageMustBeObtainableAtTheHeader) {
  const Bytes file = PngBuilder()
                         .Header(4096, 4096, 1, 0)
                         .ChunkWithCrc("tEXt", {'a', 0, 'b'}, 0)
                         .ImageData(testing_support::Compress(Bytes(9, 0)))
                         .End()
                         .Data();
  // 2 MiB of bits; the chunks ask for a few bytes each.
  const auto upTo1MiB = [](std::uint64_t bytes) noexcept { return bytes <= (std::uint64_t{1} << 20); };
  MemorySource source(file);
  EXPECT_EQ(testing_support::FailureLine([&] { PngReader reader(source, upTo1MiB); }),
            testing_support::FailureLine([] { dotsmith::png::Fail(dotsmith::png::FaultKind::PixelStoreOutOfMemory); }));
  MemorySource again(file);
  EXPECT_EQ(testing_support::FailureLine([&] { PngReader reader(again, platform::CanReserveAddressSpace); }),
            testing_support::DecodeVerdict(file));
}

}  // namespace
