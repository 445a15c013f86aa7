// The fast inflater and the checker's verdict against zlib itself: ordinary
// streams of every strategy are vouched for and inflate to zlib's bytes;
// streams that zlib refuses but a lenient decompressor could take are
// refused.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "inflate/deflate_checker.h"
#include "png/fast/checker_verdict.h"
#include "png/fast/fast_inflater.h"
#include "tests/support/deflate_writer.h"
#include "tests/support/image_like.h"
#include "tests/support/png_builder.h"

namespace {

using dotsmith::png::CheckerVerdict;
using dotsmith::png::FastInflater;
using testing_support::Bytes;
using testing_support::Compress;
using testing_support::ImageLike;

// The fast path's way of feeding: pieces, rooms limited to what is still
// needed, and the verdict fed each piece the inflater takes, with its header.
struct FastResult {
  Bytes output;
  bool gaveUp = false;
  bool refused = false;  // the verdict refused the stream
};

FastResult InflateFast(const Bytes& stream, std::size_t limit, std::size_t piece, std::size_t room) {
  FastResult result;
  // The build found the library, so this system has it.
  const std::optional<dotsmith::inflate::IsalLibrary> isal = dotsmith::inflate::SystemIsal();
  if (!isal) {
    ADD_FAILURE() << "ISA-L cannot be loaded";
    result.gaveUp = true;
    return result;
  }
  FastInflater inflater(*isal);
  CheckerVerdict verdict(limit);
  result.output.resize(limit);
  std::size_t total = 0;
  std::size_t at = 0;
  bool outputFull = false;
  while (total < limit && !verdict.Refused()) {
    if (inflater.NeedsInput() && !outputFull) {
      if (at == stream.size()) break;
      const auto taken = std::span(stream).subspan(at, std::min(piece, stream.size() - at));
      verdict.Feed(taken);
      inflater.SetInput(taken);
      at += taken.size();
    }
    const std::size_t space = std::min(room, limit - total);
    const auto step = inflater.Inflate(std::span(result.output).subspan(total, space));
    outputFull = step.produced == space;
    total += step.produced;
    if (step.code == FastInflater::kGaveUp) break;
  }
  result.refused = verdict.Refused();
  result.gaveUp = total < limit || !verdict.Vouches();
  return result;
}

TEST(FastInflater, DeliversZlibsBytesInPiecesOfEverySize) {
  for (const std::size_t size : {std::size_t{100000}, std::size_t{5} << 20}) {
    const Bytes data = ImageLike(size);
    for (const int level : {1, 6}) {
      const Bytes stream = Compress(data, level);
      for (const std::size_t piece : {std::size_t{7}, std::size_t{4099}, std::size_t{65535}}) {
        if (piece == 7 && size > 100000) continue;  // a million calls tell nothing more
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
    const FastResult result = InflateFast(test.stream, data.size(), 65535, std::size_t{1} << 18);
    EXPECT_TRUE(result.gaveUp) << test.name;
  }
  // ISA-L takes the incomplete code; the verdict alone refuses it.
  EXPECT_TRUE(InflateFast(cases[3].stream, data.size(), 65535, std::size_t{1} << 18).refused);
}

// `empty` fixed-code blocks of nothing, then `rows` compressed, a full
// flush every `every` bytes of them (a block each).
Bytes AfterEmptyBlocks(unsigned empty, const Bytes& rows, std::size_t every) {
  testing_support::BitWriter bits;
  for (unsigned block = 0; block < empty; ++block) {
    bits.Put(0, 1);
    bits.Put(1, 2);
    bits.Put(0, 7);  // the end of the block, the fixed code's 256
  }
  bits.Put(0, 1);  // an empty stored block: the rows' blocks then start on a byte
  bits.Put(0, 2);
  Bytes stream = bits.Stream();
  stream.insert(stream.end(), {0, 0, 0xFF, 0xFF});
  const Bytes out = testing_support::CompressInBlocks(rows, 6, Z_DEFAULT_STRATEGY, -15, Z_FULL_FLUSH, every);
  stream.insert(stream.end(), out.begin(), out.end());
  return stream;
}

TEST(CheckerVerdict, LeavesStreamsOfNearlyEmptyBlocksToZlib) {
  const Bytes rows = ImageLike(1U << 20);
  struct Case {
    unsigned empty;
    std::size_t every;
    bool vouches;
  };
  // Blocks of a kilobyte are an encoder's smallest in practice; the fast path
  // takes them, and a few thousand empty blocks before the rows.
  for (const Case& c : {Case{0, 1024, true}, Case{4000, 1U << 20, true}, Case{20000, 1U << 20, false},
                        Case{1000000, 1U << 20, false}, Case{0, 64, false}}) {
    const Bytes stream = AfterEmptyBlocks(c.empty, rows, c.every);
    CheckerVerdict verdict(rows.size());
    for (std::size_t at = 0; at < stream.size() && !verdict.Reached(); at += 65536) {
      verdict.Feed(std::span(stream).subspan(at, std::min<std::size_t>(65536, stream.size() - at)));
    }
    EXPECT_EQ(verdict.Vouches(), c.vouches) << c.empty << " empty blocks, a block every " << c.every << " bytes";
    EXPECT_EQ(verdict.Refused(), !c.vouches) << c.empty << " empty blocks, a block every " << c.every << " bytes";
  }
}

}  // namespace
