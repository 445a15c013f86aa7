// The fast inflater against zlib itself: ordinary streams of every
// strategy inflate to zlib's bytes; streams that zlib refuses but a lenient
// decompressor could take are left to zlib.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "png/fast/fast_inflater.h"
#include "tests/support/deflate_writer.h"
#include "tests/support/image_like.h"
#include "tests/support/png_builder.h"

namespace {

using dotsmith::png::FastInflater;
using testing_support::Bytes;
using testing_support::Compress;
using testing_support::ImageLike;

// The decoder's way of feeding: pieces, rooms limited to what is still needed.
struct FastResult {
  Bytes output;
  bool gaveUp = false;
};

FastResult InflateFast(const Bytes& stream, std::size_t limit, std::size_t piece, std::size_t room) {
  FastResult result;
  // The build found the library, so this system has it.
  const dotsmith::inflate::IsalLibrary* isal = dotsmith::inflate::SystemIsal();
  if (isal == nullptr) {
    ADD_FAILURE() << "ISA-L cannot be loaded";
    result.gaveUp = true;
    return result;
  }
  FastInflater inflater(*isal, limit);
  result.output.resize(limit);
  std::size_t total = 0;
  std::size_t at = 0;
  bool outputFull = false;
  while (total < limit) {
    if (inflater.NeedsInput() && !outputFull) {
      if (at == stream.size()) break;
      const std::size_t taken = std::min(piece, stream.size() - at);
      inflater.SetInput(std::span(stream).subspan(at, taken));
      at += taken;
    }
    const std::size_t space = std::min(room, limit - total);
    const auto step = inflater.Inflate(std::span(result.output).subspan(total, space));
    outputFull = step.produced == space;
    total += step.produced;
    if (step.code == FastInflater::kGaveUp) break;
  }
  result.gaveUp = total < limit || !inflater.Confirms();
  return result;
}

TEST(FastInflater, DeliversZlibsBytesOnItsOwnThreadAndWithout) {
  // Below and above the size at which the checker gets a thread of its own.
  for (const std::size_t size : {std::size_t{100000}, std::size_t{5} << 20}) {
    const Bytes data = ImageLike(size);
    for (const int level : {1, 6}) {
      const Bytes stream = Compress(data, level);
      // Tiny pieces for the small stream; for the large one, pieces the thread takes in turn.
      for (const std::size_t piece :
           {size < (std::size_t{1} << 20) ? std::size_t{7} : std::size_t{4099}, std::size_t{65535}}) {
        const FastResult result = InflateFast(stream, data.size(), piece, std::size_t{1} << 18);
        EXPECT_FALSE(result.gaveUp) << size << " bytes, level " << level << ", pieces of " << piece;
        EXPECT_TRUE(result.output == data) << size << " bytes, level " << level << ", pieces of " << piece;
      }
    }
  }
}

TEST(FastInflater, LeavesToZlibWhatOnlyZlibJudges) {
  const Bytes data = ImageLike(50000);
  struct Case {
    const char* name;
    Bytes stream;
  };
  const Bytes whole = Compress(data);
  Bytes wrongCheck = whole;
  wrongCheck[1] ^= 1U;
  const Case cases[] = {
      {"a window of 1 KiB", Compress(data, 6, Z_DEFAULT_STRATEGY, 10)},
      {"a preset dictionary", Compress(data, 6, Z_DEFAULT_STRATEGY, 15, {'r', 'o', 'w', 's'})},
      {"a header failing its check", wrongCheck},
      {"an incomplete code", testing_support::ZerosWithIncompleteDistanceCode(data.size())},
      {"a stream cut short", Bytes(whole.begin(), whole.begin() + 1000)},
  };
  for (const Case& test : cases) {
    EXPECT_TRUE(InflateFast(test.stream, data.size(), 65535, std::size_t{1} << 18).gaveUp) << test.name;
  }
}

}  // namespace
