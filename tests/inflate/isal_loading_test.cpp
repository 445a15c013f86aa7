// ISA-L is loaded by its soname alone, and only once an image is large
// enough for the fast inflater; where it cannot be loaded, zlib decodes the
// same image, with the same verdict.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <span>
#include <string>

#include "inflate/isal_library.h"
#include "png/image_data_decoder.h"
#include "png/stream/buffered_input.h"
#include "png/stream/byte_source.h"
#include "png/stream/fault.h"
#include "png/stream/idat_stream.h"
#include "tests/support/deflate_writer.h"
#include "tests/support/png_builder.h"

namespace {

using dotsmith::inflate::IsalLibrary;
using dotsmith::png::Fault;
using dotsmith::png::FaultKind;
using dotsmith::png::ImageHeader;
using dotsmith::png::IsalLoader;
using testing_support::Bytes;
using testing_support::SampleImage;

TEST(IsalLibrary, LoadsTheLibraryByItsSonameAlone) {
  struct Case {
    const char* name;
    bool loads;
  };
  const Case cases[] = {
      {DOTSMITH_ISAL_SONAME, true},
      {"libdotsmith-absent.so.0", false},
      {"libz.so.1", false},           // a library without ISA-L's functions
      {ISAL_RUNTIME_LIBRARY, false},  // the same library by its path
  };
  for (const Case& test : cases) EXPECT_EQ(IsalLibrary::Load(test.name).has_value(), test.loads) << test.name;
  EXPECT_TRUE(dotsmith::inflate::SystemIsal().has_value());
}

// Whether the library is mapped into this process now.
bool IsalMapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("libisal") != std::string::npos) return true;
  }
  return false;
}

TEST(IsalLibrary, IsUnmappedOnceTheLastOfItGoes) {
  ASSERT_FALSE(IsalMapped());
  std::optional<IsalLibrary> library = dotsmith::inflate::SystemIsal();
  ASSERT_TRUE(library.has_value());
  EXPECT_TRUE(IsalMapped());
  library.reset();
  EXPECT_FALSE(IsalMapped());
}

// The loaders the decoder is given, each counting the times it is asked.
int loadsAsked = 0;

std::optional<IsalLibrary> SystemIsalCounted() {
  ++loadsAsked;
  return dotsmith::inflate::SystemIsal();
}

std::optional<IsalLibrary> IsalThatCannotLoad() {
  ++loadsAsked;
  return IsalLibrary::Load("libdotsmith-absent.so.0");
}

// Keeps the unfiltered rows; starting again forgets them.
class RowRecorder final : public dotsmith::png::UnfilteredRowSink {
public:
  void Row(const dotsmith::png::Pass& /*pass*/, std::uint32_t /*rowInPass*/,
           std::span<const std::uint8_t> row) override {
    rows.insert(rows.end(), row.begin(), row.end());
    if (startedAgain > 0 && IsalMapped()) mappedWhileZlibDecoded = true;
  }
  [[nodiscard]] bool CanStartAgain() const override { return true; }
  void StartAgain() override {
    rows.clear();
    ++startedAgain;
  }

  Bytes rows;
  int startedAgain = 0;
  bool mappedWhileZlibDecoded = false;
};

struct Decoding {
  Bytes rows;
  int startedAgain = 0;
  bool mappedWhileZlibDecoded = false;
  std::optional<FaultKind> fault;
  int zlibResult = 0;
};

// The image data `compressed`, in IDAT chunks of 64 KiB, decoded with ISA-L from `load`.
Decoding Decode(const Bytes& compressed, const ImageHeader& header, IsalLoader load) {
  testing_support::PngBuilder builder;
  builder.ImageData(compressed, 65536).End();
  const Bytes& chunks = builder.Data();
  constexpr std::size_t kSignature = 8;
  constexpr std::size_t kLengthAndType = 8;
  dotsmith::png::MemorySource source(chunks);
  dotsmith::png::BufferedInput input(source);
  input.Skip(kSignature + kLengthAndType);
  const auto firstLength =
      static_cast<std::uint32_t>(chunks[8] << 24U | chunks[9] << 16U | chunks[10] << 8U | chunks[11]);
  dotsmith::png::IdatStream stream(input, firstLength);
  RowRecorder sink;
  Decoding result;
  try {
    dotsmith::png::DecodeImageData(stream, header, dotsmith::png::kInflateStride, sink, load);
  } catch (const Fault& fault) {
    result.fault = fault.kind;
    result.zlibResult = fault.code;
  }
  result.rows = sink.rows;
  result.startedAgain = sink.startedAgain;
  result.mappedWhileZlibDecoded = sink.mappedWhileZlibDecoded;
  return result;
}

// Truecolour rows with runs of black; 1200 x 1200 is above the fast inflater's threshold.
SampleImage Truecolour(std::uint32_t side) {
  SampleImage image = SampleImage::Filled(side, side, 8, 2);
  std::uint32_t state = 5;
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      state = state * 1103515245U + 12345U;
      for (unsigned c = 0; c < 3; ++c)
        image.At(x, y, c) = (x + y) % 61 < 9 ? 0 : (x * (c + 2) + y + (state >> 30U)) % 256;
    }
  }
  return image;
}

Bytes SampleBytes(const SampleImage& image) {
  return {image.samples.begin(), image.samples.end()};
}

TEST(IsalLoading, OnlyAnImageLargeEnoughForTheFastInflaterLoadsIt) {
  for (const std::uint32_t side : {64U, 1200U}) {
    const SampleImage image = Truecolour(side);
    const Bytes compressed =
        testing_support::Compress(testing_support::Scanlines(image, false, testing_support::CyclingFilters()));
    loadsAsked = 0;
    const Decoding decoding = Decode(compressed, {side, side, 8, 2, false}, SystemIsalCounted);
    EXPECT_EQ(loadsAsked, side < 1000 ? 0 : 1) << side;
    EXPECT_FALSE(decoding.fault.has_value()) << side;
    EXPECT_EQ(decoding.startedAgain, 0) << side;
    EXPECT_TRUE(decoding.rows == SampleBytes(image)) << side;
  }
}

TEST(IsalLoading, ZlibDecodesTheImageWhenTheLibraryCannotBeLoaded) {
  const SampleImage image = Truecolour(1200);
  const ImageHeader header{1200, 1200, 8, 2, false};
  const Bytes rows = testing_support::Scanlines(image, false, testing_support::CyclingFilters());
  loadsAsked = 0;
  const Decoding whole = Decode(testing_support::Compress(rows), header, IsalThatCannotLoad);
  EXPECT_EQ(loadsAsked, 1);
  EXPECT_FALSE(whole.fault.has_value());
  EXPECT_TRUE(whole.rows == SampleBytes(image));

  // zlib refuses this stream, ISA-L would take it: with ISA-L loaded its
  // inflater runs, gives up and the rows start again; without, zlib alone
  // meets it. The verdict is zlib's either way.
  const Bytes refused = testing_support::ZerosWithIncompleteDistanceCode(rows.size());
  const Decoding fast = Decode(refused, header, SystemIsalCounted);
  const Decoding zlib = Decode(refused, header, IsalThatCannotLoad);
  EXPECT_EQ(fast.startedAgain, 1);
  // The fast path's library is gone before zlib decodes again.
  EXPECT_FALSE(fast.mappedWhileZlibDecoded);
  EXPECT_EQ(zlib.startedAgain, 0);
  ASSERT_TRUE(fast.fault.has_value());
  EXPECT_EQ(fast.fault, zlib.fault);
  EXPECT_EQ(fast.fault, FaultKind::ZlibError);
  EXPECT_EQ(fast.zlibResult, zlib.zlibResult);
  EXPECT_TRUE(fast.rows == zlib.rows);
}

}  // namespace
