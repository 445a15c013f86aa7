// No failure on any of the fast path's threads ends the process: an
// allocation that fails on the reading, the checking or the unfiltering
// thread, from its first allocation there or from any later one, leaves the
// image to zlib, which gives exactly what it gives alone. This program
// takes over operator new, so that an allocation fails where the test says:
// on the thread of a given name, from its N-th allocation on.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "png/image_data_decoder.h"
#include "png/stream/buffered_input.h"
#include "png/stream/byte_source.h"
#include "png/stream/fault.h"
#include "png/stream/idat_stream.h"
#include "tests/support/png_builder.h"

namespace {

// The threads whose allocations fail: those whose names begin with this; none when empty.
std::atomic<const char*> failingThreads = nullptr;
std::atomic<long> allocationsBeforeFailing = 0;
std::atomic<long> failedAllocations = 0;

bool AllocationFails() noexcept {
  const char* prefix = failingThreads.load();
  if (prefix == nullptr) return false;
  char name[16] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof name) != 0) return false;
  if (std::strncmp(name, prefix, std::strlen(prefix)) != 0) return false;
  if (allocationsBeforeFailing.fetch_sub(1) > 0) return false;
  ++failedAllocations;
  return true;
}

}  // namespace

// The program is linked with every call of operator new and new[] sent
// here (--wrap): the sanitizers keep their own allocator, which a
// replacement of operator new would clash with.
extern "C" void* __real__Znwm(std::size_t size);
extern "C" void* __real__Znam(std::size_t size);

extern "C" void* __wrap__Znwm(std::size_t size) {
  if (AllocationFails()) throw std::bad_alloc();
  return __real__Znwm(size);
}

extern "C" void* __wrap__Znam(std::size_t size) {
  if (AllocationFails()) throw std::bad_alloc();
  return __real__Znam(size);
}

namespace {

using dotsmith::png::Fault;
using testing_support::Bytes;
using testing_support::SampleImage;

// Keeps the unfiltered rows (allocating as they come); starting again forgets them.
class RowRecorder final : public dotsmith::png::UnfilteredRowSink {
public:
  void Row(const dotsmith::png::Pass& /*pass*/, std::uint32_t /*rowInPass*/,
           std::span<const std::uint8_t> row) override {
    rows.insert(rows.end(), row.begin(), row.end());
  }
  [[nodiscard]] bool CanStartAgain() const override { return true; }
  void StartAgain() override { rows.clear(); }

  Bytes rows;
};

// The rows, or the fault that stopped them.
struct Decoding {
  Bytes rows;
  std::optional<dotsmith::png::FaultKind> fault;
  bool operator==(const Decoding&) const = default;
};

std::optional<dotsmith::inflate::IsalLibrary> NoIsal() {
  return std::nullopt;
}

// The image data of `file` (its chunks after the signature) decoded with ISA-L from `load`.
Decoding Decode(const Bytes& file, const dotsmith::png::ImageHeader& header, dotsmith::png::IsalLoader load) {
  dotsmith::png::MemorySource source(file);
  dotsmith::png::BufferedInput input(source);
  input.Skip(8 + 8);
  const auto firstLength = static_cast<std::uint32_t>(file[8] << 24U | file[9] << 16U | file[10] << 8U | file[11]);
  dotsmith::png::IdatStream stream(input, firstLength);
  RowRecorder sink;
  Decoding result;
  try {
    dotsmith::png::DecodeImageData(stream, header, dotsmith::png::kInflateStride, sink, load);
  } catch (const Fault& fault) {
    result.fault = fault.kind;
  }
  result.rows = std::move(sink.rows);
  return result;
}

// 1500 x 1500 truecolour, photo-like: many dynamic blocks for the checker, in chunks of 64 KiB.
Bytes PhotoImageData(const dotsmith::png::ImageHeader& header) {
  SampleImage image = SampleImage::Filled(header.width, header.height, 8, 2);
  std::uint32_t state = 11;
  for (std::uint32_t y = 0; y < header.height; ++y) {
    for (std::uint32_t x = 0; x < header.width; ++x) {
      state = state * 1103515245U + 12345U;
      for (unsigned c = 0; c < 3; ++c) image.At(x, y, c) = ((x * (c + 1) + y) / 5 + (state >> 29U)) % 256;
    }
  }
  testing_support::PngBuilder builder;
  builder.ImageData(
      testing_support::Compress(testing_support::Scanlines(image, false, testing_support::CyclingFilters())), 65536);
  builder.End();
  return builder.Data();
}

TEST(FastPathThreads, AnAllocationFailingOnAnyOfThemGivesWhatZlibAloneGives) {
  const dotsmith::png::ImageHeader header{1500, 1500, 8, 2, false};
  const Bytes file = PhotoImageData(header);
  const Decoding alone = Decode(file, header, NoIsal);
  ASSERT_FALSE(alone.fault.has_value());
  ASSERT_EQ(alone.rows.size(), std::size_t{1500} * 1500 * 3);
  // "png-" names every thread of the fast path at once. The checker's tables
  // have fixed sizes: its thread allocates nothing, so nothing can fail there.
  struct Thread {
    const char* name;
    bool allocates;
  };
  for (const auto [thread, allocates] : {Thread{"png-read-ahead", true}, Thread{"png-check", false},
                                         Thread{"png-unfilter", true}, Thread{"png-", true}}) {
    long failedAtFirst = 0;
    for (long before = 0;; before = before == 0 ? 1 : 2 * before) {
      SCOPED_TRACE(testing::Message() << thread << ", failing after " << before << " allocations");
      failedAllocations = 0;
      allocationsBeforeFailing = before;
      failingThreads = thread;
      const Decoding fast = Decode(file, header, dotsmith::inflate::SystemIsal);
      failingThreads = nullptr;
      EXPECT_TRUE(fast == alone);
      if (before == 0) failedAtFirst = failedAllocations;
      if (failedAllocations == 0) break;  // the thread makes fewer allocations than that
    }
    if (allocates) {
      EXPECT_GT(failedAtFirst, 0) << thread << " allocates nothing: nothing was tested";
    } else {
      EXPECT_EQ(failedAtFirst, 0) << thread << " allocates";
    }
  }
}

}  // namespace
