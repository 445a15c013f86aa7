// Rows handed from the inflating thread to the unfiltering one: strips of
// whole rows going round a ring, each row unfiltered against the row above
// although that one lives in the strip before (released and overwritten
// soon after), across the passes of interlaced images; an unfiltering thread
// that stops where the inflating stops, or when its stop is requested, and
// one whose sink raises; and the decoder behaving as with zlib alone when
// the sink raises.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "png/fast/row_strips.h"
#include "png/fast/slot_ring.h"
#include "png/image_data_decoder.h"
#include "png/rows/pass_cursor.h"
#include "png/rows/strip_rows.h"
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
using dotsmith::png::kInflateStride;
using dotsmith::png::MemorySource;
using dotsmith::png::Pass;
using dotsmith::png::PassCursor;
using dotsmith::png::PassesOf;
using dotsmith::png::SlotRing;
using dotsmith::png::StripBytes;
using dotsmith::png::StripRows;
using dotsmith::png::UnfilteredRowSink;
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

// Odd sizes, so that no strip holds a round number of rows, and passes of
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

TEST(StripRows, EveryRowUnfilteredAgainstTheRowAboveInTheStripBefore) {
  for (const Case& c : kCases) {
    const Bytes filtered = FilteredRows(c);
    const PassCursor shape(HeaderOf(c));
    for (const std::size_t capacity : {shape.LongestRow(), shape.LongestRow() * 5 / 2, std::size_t{1000}}) {
      SCOPED_TRACE(testing::Message() << c.name << ", strips of " << capacity);
      // Strips cut where whole rows end, each a buffer of its own.
      PassCursor cutter(HeaderOf(c));
      std::vector<Bytes> strips;
      std::size_t cut = 0;
      while (!cutter.Done()) {
        const std::size_t bytes = cutter.AdvanceWithin(capacity);
        ASSERT_GT(bytes, 0U);
        ASSERT_LE(bytes, capacity);
        strips.emplace_back(filtered.begin() + static_cast<std::ptrdiff_t>(cut),
                            filtered.begin() + static_cast<std::ptrdiff_t>(cut + bytes));
        cut += bytes;
      }
      ASSERT_EQ(cut, filtered.size());
      Recorded seen;
      StripRows rows(HeaderOf(c));
      for (std::size_t w = 0; w < strips.size(); ++w) {
        rows.Start(strips[w]);
        bool first = true;
        while (const auto row = rows.Next()) {
          // Once a strip's first row is out, the strip before may be filled again.
          if (first && w > 0) std::ranges::fill(strips[w - 1], std::uint8_t{0xEE});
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

// The unfiltering thread as the fast path runs it, over a ring of strips of
// `stripBytes`; what it raised once it has ended.
struct Unfiltering {
  Unfiltering(const Case& c, std::size_t stripBytes, UnfilteredRowSink& sink)
      : strips(dotsmith::png::kStrips, stripBytes, 1), thread([this, c, &sink](const std::stop_token& stop) {
          try {
            UnfilterStrips(strips, HeaderOf(c), sink, stop);
          } catch (...) {
            failure = std::current_exception();
          }
          strips.Leave(dotsmith::png::kUnfilterer);
        }) {}

  // Publishes the filtered rows strip by strip as the inflating does,
  // stopping after `limit` bytes (in the middle of a row, maybe); false when
  // the unfiltering left first. Then closes the ring and waits for the thread.
  bool Feed(const Case& c, std::size_t limit = SIZE_MAX) {
    const Bytes filtered = FilteredRows(c);
    PassCursor cursor(HeaderOf(c));
    std::size_t fed = 0;
    bool all = true;
    while (!cursor.Done() && fed < limit) {
      const auto strip = strips.Acquire({});
      if (!strip) {
        all = false;
        break;
      }
      const std::size_t rows = cursor.AdvanceWithin(strip->bytes.size());
      const std::size_t filled = std::min(rows, limit - fed);
      std::memcpy(strip->bytes.data(), filtered.data() + fed, filled);
      strips.Publish(*strip, filled);
      fed += filled;
    }
    strips.Close();
    thread.join();
    return all;
  }

  SlotRing strips;
  std::exception_ptr failure;
  std::jthread thread;
};

TEST(UnfilterStrips, EveryRowReachesTheSinkInOrder) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RecordingSink sink;
    Unfiltering unfiltering(c, StripBytes(HeaderOf(c), 1), sink);  // strips of the longest row: many hand-overs
    ASSERT_TRUE(unfiltering.Feed(c));
    EXPECT_FALSE(unfiltering.failure);
    const Recorded expected = Expected(c);
    EXPECT_EQ(sink.recorded.rows, expected.rows);
    EXPECT_EQ(sink.recorded.positions, expected.positions);
  }
}

TEST(UnfilterStrips, StoppedMidImageTheSinkHasTheWholeRowsPublished) {
  const Case& c = kCases[1];
  const Recorded expected = Expected(c);
  const std::size_t rowLength = PassCursor(HeaderOf(c)).RowLength();
  // Inside the first pass's third row: two whole rows reach the sink.
  RecordingSink sink;
  Unfiltering unfiltering(c, 100, sink);
  ASSERT_TRUE(unfiltering.Feed(c, 2 * rowLength + rowLength / 2));
  EXPECT_EQ(sink.recorded.positions, std::vector(expected.positions.begin(), expected.positions.begin() + 2));
  EXPECT_TRUE(std::equal(sink.recorded.rows.begin(), sink.recorded.rows.end(), expected.rows.begin()));
}

TEST(UnfilterStrips, WhatTheSinkRaisesEndsItAndTheInflatingFindsNoStrip) {
  for (const bool fault : {false, true}) {
    SCOPED_TRACE(fault ? "a fault" : "another exception");
    const Case& c = kCases[0];
    RecordingSink sink(5, fault);
    Unfiltering unfiltering(c, StripBytes(HeaderOf(c), 1), sink);
    EXPECT_FALSE(unfiltering.Feed(c));  // it left long before the last of 23 rows
    ASSERT_TRUE(unfiltering.failure);
    if (fault) {
      EXPECT_THROW(std::rethrow_exception(unfiltering.failure), Fault);
    } else {
      EXPECT_THROW(std::rethrow_exception(unfiltering.failure), std::runtime_error);
    }
    EXPECT_EQ(sink.recorded.positions.size(), 5U);
  }
}

TEST(UnfilterStrips, AStopRequestedEndsItWithoutTheRowsStillToCome) {
  const Case& c = kCases[0];
  RecordingSink sink;
  Unfiltering unfiltering(c, StripBytes(HeaderOf(c), 1), sink);
  unfiltering.thread.request_stop();
  unfiltering.thread.join();
  // The ring is left: the inflating finds no strip to fill.
  EXPECT_FALSE(unfiltering.strips.Acquire({}).has_value());
  EXPECT_TRUE(sink.recorded.positions.empty());
  EXPECT_FALSE(unfiltering.failure);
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
    ASSERT_TRUE(DecodeImageDataAgain(input, start, header, kInflateStride, whole));
  }
  ASSERT_EQ(whole.recorded.positions.size(), 1200U);
  EXPECT_EQ(whole.startedAgain, 0);

  // A fault in the sink leaves the rows to zlib, from the first, and zlib's reading raises it again.
  RecordingSink faulting(700, true);
  {
    MemorySource source(file);
    BufferedInput input(source);
    EXPECT_THROW(DecodeImageDataAgain(input, start, header, kInflateStride, faulting), Fault);
  }
  EXPECT_EQ(faulting.startedAgain, 1);
  // Anything else leaves the reader at once, the rows after it never given.
  RecordingSink raising(700, false);
  {
    MemorySource source(file);
    BufferedInput input(source);
    EXPECT_THROW(DecodeImageDataAgain(input, start, header, kInflateStride, raising), std::runtime_error);
  }
  EXPECT_EQ(raising.startedAgain, 0);
  for (RecordingSink* stopped : {&faulting, &raising}) {
    EXPECT_EQ(stopped->recorded.positions,
              std::vector(whole.recorded.positions.begin(), whole.recorded.positions.begin() + 700));
    EXPECT_TRUE(std::equal(stopped->recorded.rows.begin(), stopped->recorded.rows.end(), whole.recorded.rows.begin()));
  }
}

}  // namespace
