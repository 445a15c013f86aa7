// The fast inflater and its checker against zlib itself: ordinary streams of
// every strategy are vouched for and inflate to zlib's bytes; streams that
// zlib refuses but a lenient decompressor could take are refused.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "png/deflate_checker.h"
#include "png/fast_inflater.h"
#include "deflate_writer.h"
#include "png_builder.h"

namespace {

using dotsmith::png::DeflateChecker;
using dotsmith::png::FastInflater;
using testing_support::BitWriter;
using testing_support::Bytes;
using testing_support::Compress;
using testing_support::DynamicBlock;

// Filtered-row-like bytes: a gradient with noise and long runs of zero.
Bytes ImageLike(std::size_t size) {
  Bytes bytes(size);
  std::uint32_t state = 7;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 1103515245U + 12345U;
    bytes[i] = (i / 4096) % 3 == 0 ? std::uint8_t{0} : static_cast<std::uint8_t>(i / 7 + (state >> 29U));
  }
  return bytes;
}

// zlib's verdict: the first `limit` bytes come out without complaint.
bool ZlibDelivers(const Bytes& stream, std::size_t limit) {
  z_stream z{};
  inflateInit(&z);
  Bytes output(limit);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = output.data();
  z.avail_out = static_cast<uInt>(output.size());
  const int code = inflate(&z, Z_NO_FLUSH);
  const bool all = z.avail_out == 0 && code != Z_DATA_ERROR;
  inflateEnd(&z);
  return all;
}

DeflateChecker Checked(const Bytes& zlibStream, std::uint64_t limit, std::size_t pieceSize) {
  DeflateChecker checker(limit);
  const auto deflate = std::span(zlibStream).subspan(2);
  for (std::size_t at = 0; at < deflate.size(); at += pieceSize)
    checker.Feed(deflate.subspan(at, std::min(pieceSize, deflate.size() - at)));
  return checker;
}

bool CheckerVouches(const Bytes& zlibStream, std::uint64_t limit, std::size_t pieceSize) {
  const DeflateChecker checker = Checked(zlibStream, limit, pieceSize);
  return !checker.Refused() && checker.Vouched() >= limit;
}

// 'A', 'B', a copy of length 3 at distance 1 and the end: 5 bytes.
Bytes Written(DynamicBlock block) {
  block.WriteHeader();
  block.Literal('A');
  block.Literal('B');
  block.Copy(257, 0);
  block.Literal(256);
  return block.bits.Stream();
}

DynamicBlock CompleteCodes() {
  DynamicBlock block;
  for (const unsigned symbol : {unsigned{'A'}, unsigned{'B'}, 256U, 257U}) block.literal[symbol] = 2;
  block.distance = {1};  // one code of one bit: zlib takes that incomplete set
  return block;
}

TEST(DeflateChecker, VouchesForOrdinaryStreamsOfEveryLevelAndStrategy) {
  const Bytes data = ImageLike(300000);
  for (const int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED}) {
    for (int level = 0; level <= 9; ++level) {
      const Bytes stream = Compress(data, level, strategy, 15);
      for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{1000}, std::size_t{65535}}) {
        EXPECT_TRUE(CheckerVouches(stream, data.size(), piece))
            << "strategy " << strategy << ", level " << level << ", pieces of " << piece;
      }
    }
  }
}

TEST(DeflateChecker, RefusesWhatZlibRefusesAndVouchesForWhatItTakes) {
  struct Case {
    const char* name;
    Bytes stream;
    bool zlibTakes;
  };
  std::vector<Case> cases;
  cases.push_back({"complete codes, one distance code of one bit", Written(CompleteCodes()), true});
  {
    DynamicBlock block = CompleteCodes();
    block.literal[257] = 0;  // three codes of two bits: incomplete
    block.WriteHeader();
    for (const unsigned symbol : {unsigned{'A'}, unsigned{'B'}, unsigned{'A'}, unsigned{'B'}, 256U})
      block.Literal(symbol);
    cases.push_back({"incomplete literal/length code, never met", block.bits.Stream(), false});
  }
  {
    DynamicBlock block = CompleteCodes();
    block.distance = {2, 2};  // two codes of two bits: incomplete, and longer than one bit
    cases.push_back({"incomplete distance code", Written(block), false});
  }
  {
    DynamicBlock block = CompleteCodes();
    block.codeLengthCode[15] = 0;  // fifteen codes of four bits, the missing one never used
    cases.push_back({"incomplete code-length code", Written(block), false});
  }
  {
    DynamicBlock block = CompleteCodes();
    block.literal['B'] = 3;
    block.literal['C'] = 3;  // 'A', 256, 257 of two bits, 'B', 'C' of three: over-subscribed
    block.literal['D'] = 3;
    cases.push_back({"over-subscribed literal/length code", Written(block), false});
  }
  {
    DynamicBlock block = CompleteCodes();
    block.distance = {1, 1};
    block.WriteHeader();
    block.Literal('A');
    block.Copy(257, 1);  // distance 2 after one byte
    block.Literal(256);
    cases.push_back({"distance before the start of the output", block.bits.Stream(), false});
  }
  {
    BitWriter bits;  // a fixed block
    bits.Put(1, 1);
    bits.Put(1, 2);
    bits.PutCode(0x30 + 'A', 8);
    bits.PutCode(0xC6, 8);  // length symbol 286
    cases.push_back({"fixed code's length symbol 286", bits.Stream(), false});
  }
  {
    BitWriter bits;
    bits.Put(1, 1);
    bits.Put(1, 2);
    bits.PutCode(0x30 + 'A', 8);
    bits.PutCode(1, 7);   // length symbol 257
    bits.PutCode(30, 5);  // distance symbol 30
    cases.push_back({"fixed code's distance symbol 30", bits.Stream(), false});
  }
  {
    BitWriter bits;
    bits.Put(1, 1);
    bits.Put(3, 2);
    cases.push_back({"block type 3", bits.Stream(), false});
  }
  for (const Case& test : cases) {
    const std::size_t limit = 4;  // the faults come before the fourth byte
    ASSERT_EQ(ZlibDelivers(test.stream, limit), test.zlibTakes) << test.name;
    for (const std::size_t piece : {std::size_t{1}, std::size_t{1000}}) {
      const DeflateChecker checker = Checked(test.stream, limit, piece);
      EXPECT_EQ(checker.Refused(), !test.zlibTakes) << test.name << ", pieces of " << piece;
      EXPECT_EQ(checker.Vouched() >= limit, test.zlibTakes) << test.name << ", pieces of " << piece;
    }
  }
}

TEST(DeflateChecker, FaultsAfterTheLastRowDoNotCount) {
  DynamicBlock block = CompleteCodes();
  block.distance = {2, 2, 2, 2};  // distances 1 to 4
  block.WriteHeader();
  block.Literal('A');
  block.Literal('B');
  block.Copy(257, 2);  // distance 3 after two bytes
  const Bytes stream = block.bits.Stream();
  EXPECT_TRUE(ZlibDelivers(stream, 2));
  EXPECT_TRUE(CheckerVouches(stream, 2, 1000));
  EXPECT_FALSE(ZlibDelivers(stream, 3));
  EXPECT_FALSE(CheckerVouches(stream, 3, 1000));
}

// The decoder's way of feeding: pieces, rooms limited to what is still needed.
struct FastResult {
  Bytes output;
  bool gaveUp = false;
};

FastResult InflateFast(const Bytes& stream, std::size_t limit, std::size_t piece, std::size_t room) {
  FastResult result;
  // The build found the library, so this system has it.
  const dotsmith::png::IsalLibrary* isal = dotsmith::png::SystemIsal();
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
