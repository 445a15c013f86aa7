// Rows handed from the inflating thread to the unfiltering one: windows of
// whole rows going round a ring, each row unfiltered against the row above
// although that one lives in the window before (given back and overwritten
// soon after), across the passes of interlaced images; a worker that stops
// where the inflating stops, and one whose sink raises, and the decoder
// behaving as with zlib alone when the sink raises.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "png/fast/row_ring.h"
#include "png/fast/row_worker.h"
#include "png/image_data_decoder.h"
#include "png/rows/pass_cursor.h"
#include "png/rows/windowed_rows.h"
#include "png/stream/buffered_input.h"
#include "png/stream/byte_source.h"
#include "png/stream/fault.h"
#include "tests/support/png_builder.h"

namespace {

using dotsmith::png::BufferedInput;
using dotsmith::png::DecodeImageDataAgain;
using dotsmith::png::Fail;
using dotsmith::png::Fault;
using dotsmith::png::FaultKind;
using dotsmith::png::ImageDataStart;
using dotsmith::png::ImageHeader;
using dotsmith::png::kImageDataWindow;
using dotsmith::png::MemorySource;
using dotsmith::png::Pass;
using dotsmith::png::PassCursor;
using dotsmith::png::PassesOf;
using dotsmith::png::RowRing;
using dotsmith::png::RowWorker;
using dotsmith::png::UnfilteredRowSink;
using dotsmith::png::WindowedRows;
using testing_support::Bytes;
using testing_support::SampleImage;

struct Case {
  const char* name;
  std::uint32_t width;
  std::uint32_t height;
  std::uint8_t bitDepth;
  std::uint8_t colourType;
  bool interlaced;
};

// Odd sizes, so that no window holds a round number of rows, and passes of
// every length, the empty ones left out.
constexpr Case kCases[] = {
    {"truecolour", 37, 23, 8, 2, false},
    {"truecolour, interlaced", 37, 23, 8, 2, true},
    {"RGBA 16-bit, interlaced", 13, 11, 16, 6, true},
    {"1-bit grey, interlaced", 3, 29, 1, 0, true},
};

ImageHeader HeaderOf(const Case& c) {
  return {c.width, c.height, c.bitDepth, c.colourType, c.interlaced};
}

SampleImage NoisyImage(const Case& c) {
  SampleImage image = SampleImage::Filled(c.width, c.height, c.bitDepth, c.colourType);
  std::uint32_t state = 7;
  for (std::uint32_t& sample : image.samples) {
    state = state * 1103515245U + 12345U;
    sample = (state >> 16U) % (1U << c.bitDepth);
  }
  return image;
}

// The rows as the sink sees them: filter byte 0 before each (so unfiltered).
struct Recorded {
  Bytes rows;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> positions;  // image row, first column of each pass row
};

void Record(Recorded& recorded, const Pass& pass, std::uint32_t rowInPass, std::span<const std::uint8_t> row) {
  recorded.rows.push_back(0);
  recorded.rows.insert(recorded.rows.end(), row.begin(), row.end());
  recorded.positions.emplace_back(pass.y0 + rowInPass * pass.dy, pass.x0);
}

// The image rows and positions every reading must give.
Recorded Expected(const Case& c) {
  Recorded expected{testing_support::Scanlines(NoisyImage(c), c.interlaced, testing_support::AllFilters(0)), {}};
  for (const Pass& pass : PassesOf(c.width, c.height, c.interlaced)) {
    for (std::uint32_t j = 0; j < pass.height; ++j) expected.positions.emplace_back(pass.y0 + j * pass.dy, pass.x0);
  }
  return expected;
}

Bytes FilteredRows(const Case& c) {
  return testing_support::Scanlines(NoisyImage(c), c.interlaced, testing_support::CyclingFilters());
}

TEST(WindowedRows, EveryRowUnfilteredAgainstTheRowAboveInTheWindowBefore) {
  for (const Case& c : kCases) {
    const Bytes filtered = FilteredRows(c);
    const PassCursor shape(HeaderOf(c));
    for (const std::size_t capacity : {shape.LongestRow(), shape.LongestRow() * 5 / 2, std::size_t{1000}}) {
      SCOPED_TRACE(testing::Message() << c.name << ", windows of " << capacity);
      // Windows cut where whole rows end, each a buffer of its own.
      PassCursor cutter(HeaderOf(c));
      std::vector<Bytes> windows;
      std::size_t cut = 0;
      while (!cutter.Done()) {
        const std::size_t bytes = cutter.AdvanceWithin(capacity);
        ASSERT_GT(bytes, 0U);
        ASSERT_LE(bytes, capacity);
        windows.emplace_back(filtered.begin() + static_cast<std::ptrdiff_t>(cut),
                             filtered.begin() + static_cast<std::ptrdiff_t>(cut + bytes));
        cut += bytes;
      }
      ASSERT_EQ(cut, filtered.size());
      Recorded seen;
      WindowedRows rows(HeaderOf(c));
      for (std::size_t w = 0; w < windows.size(); ++w) {
        rows.Start(windows[w]);
        bool first = true;
        while (const auto row = rows.Next()) {
          // Once a window's first row is out, the window before may be filled again.
          if (first && w > 0) std::ranges::fill(windows[w - 1], std::uint8_t{0xEE});
          first = false;
          Record(seen, row->pass, row->rowInPass, row->data);
        }
        EXPECT_FALSE(first);
      }
      const Recorded expected = Expected(c);
      EXPECT_EQ(seen.rows, expected.rows);
      EXPECT_EQ(seen.positions, expected.positions);
    }
  }
}

TEST(RowRing, WindowsComeInOrderAndAreNotFilledAgainWhileTaken) {
  constexpr std::size_t kCount = 3;
  static constexpr std::size_t kSize = 64;
  constexpr unsigned kHandOvers = 2000;
  RowRing ring(kCount, kSize);
  std::jthread filler([&ring] {
    for (unsigned n = 0; n < kHandOvers; ++n) {
      const auto window = ring.Free();
      EXPECT_TRUE(window.has_value());
      if (!window) break;
      EXPECT_EQ(window->bytes.size(), kSize);
      const std::size_t filled = 1 + n % kSize;
      std::ranges::fill(window->bytes.first(filled), static_cast<std::uint8_t>(n));
      ring.HandOver(*window, filled);
    }
    ring.Close();
  });
  // As the worker does: the window before stays taken until the next one is read.
  std::optional<RowRing::Window> before;
  unsigned n = 0;
  while (const auto window = ring.Next()) {
    ASSERT_EQ(window->bytes.size(), 1 + n % kSize);
    EXPECT_TRUE(std::ranges::all_of(window->bytes, [n](std::uint8_t b) { return b == static_cast<std::uint8_t>(n); }));
    if (before) {
      EXPECT_TRUE(
          std::ranges::all_of(before->bytes, [n](std::uint8_t b) { return b == static_cast<std::uint8_t>(n - 1); }));
      ring.GiveBack(before->index);
    }
    before = window;
    ++n;
  }
  EXPECT_EQ(n, kHandOvers);
}

TEST(RowRing, StoppingWakesTheFillerAndDropsWhatIsHandedOver) {
  RowRing ring(2, 8);
  const auto first = ring.Free();
  const auto second = ring.Free();
  ASSERT_TRUE(first && second);
  ring.HandOver(*first, 8);
  std::jthread filler([&ring] { EXPECT_FALSE(ring.Free().has_value()); });  // waits: both windows are out
  ring.Stop();
  filler.join();
  ring.HandOver(*second, 8);
  EXPECT_FALSE(ring.Next().has_value());
}

// A sink that records, and raises at one row when asked.
class RecordingSink final : public UnfilteredRowSink {
public:
  explicit RecordingSink(std::size_t raiseAt = SIZE_MAX, bool raiseFault = false)
      : raiseAt_(raiseAt), raiseFault_(raiseFault) {}

  void Row(const Pass& pass, std::uint32_t rowInPass, std::span<const std::uint8_t> row) override {
    if (recorded.positions.size() == raiseAt_) {
      if (raiseFault_) Fail(FaultKind::OutOfMemory);
      throw std::runtime_error("sink");
    }
    Record(recorded, pass, rowInPass, row);
  }
  [[nodiscard]] bool CanStartAgain() const override { return true; }
  void StartAgain() override {
    recorded = {};
    ++startedAgain;
  }

  Recorded recorded;
  int startedAgain = 0;

private:
  std::size_t raiseAt_;
  bool raiseFault_;
};

// Hands the filtered rows to `worker` as the inflating does, window by
// window, stopping after `limit` bytes (in the middle of a row, maybe);
// false when the worker stopped first.
bool FeedWorker(RowWorker& worker, const Case& c, std::size_t limit = SIZE_MAX) {
  const Bytes filtered = FilteredRows(c);
  PassCursor cursor(HeaderOf(c));
  std::size_t fed = 0;
  while (!cursor.Done() && fed < limit) {
    const auto window = worker.Free();
    if (!window) return false;
    const std::size_t rows = cursor.AdvanceWithin(window->bytes.size());
    const std::size_t filled = std::min(rows, limit - fed);
    std::memcpy(window->bytes.data(), filtered.data() + fed, filled);
    worker.HandOver(*window, filled);
    fed += filled;
  }
  return true;
}

TEST(RowWorker, EveryRowReachesTheSinkInOrder) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RecordingSink sink;
    RowWorker worker(HeaderOf(c), 1, sink);  // windows of the longest row: many hand-overs
    ASSERT_TRUE(FeedWorker(worker, c));
    worker.Finish();
    const Recorded expected = Expected(c);
    EXPECT_EQ(sink.recorded.rows, expected.rows);
    EXPECT_EQ(sink.recorded.positions, expected.positions);
  }
}

TEST(RowWorker, StoppedMidImageTheSinkHasTheWholeRowsHandedOver) {
  const Case& c = kCases[1];
  const Recorded expected = Expected(c);
  const std::size_t rowLength = PassCursor(HeaderOf(c)).RowLength();
  // Inside the first pass's third row: two whole rows reach the sink.
  RecordingSink sink;
  RowWorker worker(HeaderOf(c), 100, sink);
  ASSERT_TRUE(FeedWorker(worker, c, 2 * rowLength + rowLength / 2));
  worker.Finish();
  EXPECT_EQ(sink.recorded.positions, std::vector(expected.positions.begin(), expected.positions.begin() + 2));
  EXPECT_TRUE(std::equal(sink.recorded.rows.begin(), sink.recorded.rows.end(), expected.rows.begin()));
}

TEST(RowWorker, WhatTheSinkRaisesStopsTheInflatingAndReachesItsThread) {
  for (const bool fault : {false, true}) {
    SCOPED_TRACE(fault ? "a fault" : "another exception");
    const Case& c = kCases[0];
    RecordingSink sink(5, fault);
    RowWorker worker(HeaderOf(c), 1, sink);
    EXPECT_FALSE(FeedWorker(worker, c));  // the worker stops long before the last of 23 rows
    if (fault) {
      EXPECT_THROW(worker.Finish(), Fault);
    } else {
      EXPECT_THROW(worker.Finish(), std::runtime_error);
    }
    EXPECT_EQ(sink.recorded.positions.size(), 5U);
  }
}

TEST(RowWorker, LeftWithoutFinishingItStopsAtOnce) {
  const Case& c = kCases[0];
  RecordingSink sink;
  {
    RowWorker worker(HeaderOf(c), 1, sink);
    ASSERT_TRUE(FeedWorker(worker, c, 3 * PassCursor(HeaderOf(c)).RowLength()));
  }
  EXPECT_LE(sink.recorded.positions.size(), 3U);
}

// Image data large enough for the fast path (4 MiB of rows), in chunks of
// 64 KiB after the signature; every row differs.
Bytes LargeImageData(ImageHeader& header, ImageDataStart& start) {
  header = {1200, 1200, 8, 2, false};
  SampleImage image = SampleImage::Filled(header.width, header.height, header.bitDepth, header.colourType);
  for (std::size_t i = 0; i < image.samples.size(); ++i)
    image.samples[i] = static_cast<std::uint32_t>((i * 7 + i / 3600) % 251);
  const Bytes compressed =
      testing_support::Compress(testing_support::Scanlines(image, false, testing_support::CyclingFilters()));
  constexpr std::size_t kChunk = 65536;
  // The first chunk's data follows the signature and its length and type.
  start = {8 + 8, static_cast<std::uint32_t>(std::min(compressed.size(), kChunk))};
  testing_support::PngBuilder builder;
  builder.ImageData(compressed, kChunk);
  return builder.Data();
}

TEST(ImageDataDecoder, WhatTheSinkRaisesComesAsWithZlibAlone) {
  ImageHeader header;
  ImageDataStart start;
  const Bytes file = LargeImageData(header, start);
  RecordingSink whole;
  {
    MemorySource source(file);
    BufferedInput input(source);
    ASSERT_TRUE(DecodeImageDataAgain(input, start, header, kImageDataWindow, whole));
  }
  ASSERT_EQ(whole.recorded.positions.size(), 1200U);
  EXPECT_EQ(whole.startedAgain, 0);

  // A fault in the sink leaves the rows to zlib, from the first, and zlib's reading raises it again.
  RecordingSink faulting(700, true);
  {
    MemorySource source(file);
    BufferedInput input(source);
    EXPECT_THROW(DecodeImageDataAgain(input, start, header, kImageDataWindow, faulting), Fault);
  }
  EXPECT_EQ(faulting.startedAgain, 1);
  // Anything else leaves the reader at once, the rows after it never given.
  RecordingSink raising(700, false);
  {
    MemorySource source(file);
    BufferedInput input(source);
    EXPECT_THROW(DecodeImageDataAgain(input, start, header, kImageDataWindow, raising), std::runtime_error);
  }
  EXPECT_EQ(raising.startedAgain, 0);
  for (RecordingSink* stopped : {&faulting, &raising}) {
    EXPECT_EQ(stopped->recorded.positions,
              std::vector(whole.recorded.positions.begin(), whole.recorded.positions.begin() + 700));
    EXPECT_TRUE(std::equal(stopped->recorded.rows.begin(), stopped->recorded.rows.end(), whole.recorded.rows.begin()));
  }
}

}  // namespace
