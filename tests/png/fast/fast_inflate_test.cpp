// The fast inflater and the checker's verdict against zlib itself: ordinary
// streams of every strategy are vouched for and inflate to zlib's bytes;
// streams that zlib refuses but a lenient decompressor could take are
// refused.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "inflate/deflate_checker.h"
#include "png/fast/checker_verdict.h"
#include "png/fast/fast_inflater.h"
#include "tests/support/deflate_writer.h"
#include "tests/support/png_builder.h"

namespace {

using dotsmith::inflate::DeflateChecker;
using dotsmith::png::CheckerVerdict;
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

// zlib's verdict as the decoder reads it: the first `limit` bytes come out.
// A complaint in the call that fills them (zlib reads on to the next
// length's distance code, or the next block's header) comes after the last
// row and does not count.
bool ZlibDelivers(const Bytes& stream, std::size_t limit) {
  z_stream z{};
  inflateInit(&z);
  Bytes output(limit);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = output.data();
  z.avail_out = static_cast<uInt>(output.size());
  inflate(&z, Z_NO_FLUSH);
  const bool all = z.avail_out == 0;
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

// zlib's stream of `data`, with a flush of the given kind after every
// `every` bytes: many blocks, stored and empty ones among them.
Bytes CompressInBlocks(const Bytes& data, int level, int flush, std::size_t every) {
  z_stream z{};
  deflateInit(&z, level);
  Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + data.size() / every * 16 + 64);
  Bytes input = data;  // zlib's interface takes the input as writable
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  for (std::size_t at = 0; at < input.size(); at += every) {
    z.next_in = input.data() + at;
    z.avail_in = static_cast<uInt>(std::min(every, input.size() - at));
    deflate(&z, at + every < input.size() ? flush : Z_FINISH);
  }
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

TEST(DeflateChecker, VouchesForStreamsOfManySmallBlocks) {
  const Bytes data = ImageLike(90000);
  for (const int flush : {Z_SYNC_FLUSH, Z_FULL_FLUSH, Z_PARTIAL_FLUSH, Z_BLOCK}) {
    for (const std::size_t every : {std::size_t{61}, std::size_t{4093}}) {
      const Bytes stream = CompressInBlocks(data, 6, flush, every);
      ASSERT_TRUE(ZlibDelivers(stream, data.size()));
      for (const std::size_t piece : {std::size_t{1}, std::size_t{13}, std::size_t{65535}}) {
        EXPECT_TRUE(CheckerVouches(stream, data.size(), piece))
            << "flush " << flush << " every " << every << " bytes, pieces of " << piece;
      }
    }
  }
}

TEST(DeflateChecker, VouchesForAStreamCutAnywhere) {
  const Bytes data = ImageLike(120000);
  for (const int strategy : {Z_DEFAULT_STRATEGY, Z_HUFFMAN_ONLY}) {
    const Bytes stream = Compress(data, 6, strategy, 15);
    const auto deflate = std::span(stream).subspan(2);
    // Every byte of the header, and a stretch well past the first 32 KiB of output.
    std::vector<std::size_t> cuts;
    for (std::size_t cut = 0; cut < 64; ++cut) cuts.push_back(cut);
    for (std::size_t cut = deflate.size() / 2; cut < deflate.size() / 2 + 512; ++cut) cuts.push_back(cut);
    for (const std::size_t cut : cuts) {
      for (const std::size_t middle : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
        DeflateChecker checker(data.size());
        checker.Feed(deflate.first(cut));
        checker.Feed(deflate.subspan(cut, middle));
        checker.Feed(deflate.subspan(cut + middle));
        EXPECT_TRUE(!checker.Refused() && checker.Vouched() == data.size())
            << "strategy " << strategy << ", cut at " << cut << " and " << cut + middle;
      }
    }
  }
}

// One block's units through the block's own codes, counting the output
// they make.
struct Units {
  std::function<void(unsigned)> code;      // a literal/length symbol's code
  std::function<void(unsigned)> distance;  // a distance symbol's code
  BitWriter& bits;
  std::uint64_t output = 0;

  void Literal(unsigned symbol) {
    code(symbol);
    ++output;
  }
  // Length symbols 257, 258, 265, 284, 285; a distance symbol's shortest distance.
  void Copy(unsigned lengthSymbol, unsigned lengthExtra, unsigned distanceSymbol) {
    static const std::map<unsigned, std::pair<unsigned, unsigned>> kLengths = {
        {257, {3, 0}}, {258, {4, 0}}, {265, {11, 1}}, {284, {227, 5}}, {285, {258, 0}}};
    const auto [base, extra] = kLengths.at(lengthSymbol);
    code(lengthSymbol);
    bits.Put(lengthExtra, extra);
    distance(distanceSymbol);
    bits.Put(0, distanceSymbol < 4 ? 0 : distanceSymbol / 2 - 1);
    output += base + lengthExtra;
  }
  // 33025 bytes, then a mix of literals and copies, long and short.
  void Stretch(unsigned distances) {
    Literal('A');
    for (int i = 0; i < 128; ++i) Copy(285, 0, 0);
    for (unsigned i = 0; i < 60; ++i) {
      Literal('A');
      Copy(284, i % 32, i % distances);
      Literal('B');
      Copy(257 + i % 2, 0, (i + 1) % distances);
      Copy(265, i % 2, 0);
      Copy(285, 0, (i + 2) % distances);
    }
  }
  void End() {
    for (int i = 0; i < 64; ++i) Literal('A');  // never judged after a fault
    code(256);
  }
};

struct LateCase {
  const char* name;
  Bytes stream;
  std::uint64_t faultAt;  // the output before the fault, or before the end's literals
  bool fault;
};

LateCase DynamicLate(const char* name, std::vector<unsigned> literal, std::vector<unsigned> distance, bool fault) {
  DynamicBlock block;
  for (std::size_t symbol = 0; symbol < literal.size(); ++symbol) block.literal[symbol] = literal[symbol];
  block.distance = std::move(distance);
  block.WriteHeader();
  const auto literalCodes = testing_support::CodesOf(block.literal);
  const auto distanceCodes = testing_support::CodesOf(block.distance);
  Units units{[&](unsigned symbol) { block.bits.PutCode(literalCodes[symbol], block.literal[symbol]); },
              [&](unsigned symbol) { block.bits.PutCode(distanceCodes[symbol], block.distance[symbol]); }, block.bits};
  units.Stretch(static_cast<unsigned>(
      std::count_if(block.distance.begin(), block.distance.end(), [](unsigned length) { return length != 0; })));
  const std::uint64_t faultAt = units.output;
  if (fault) {  // a length, then the distance code the incomplete set leaves out
    units.code(285);
    block.bits.PutCode(1, 1);
  }
  units.End();
  return {name, block.bits.Stream(), faultAt, fault};
}

enum class FixedFault { DistanceSymbol30, LengthSymbol286, TooFarBack };

// A fixed block: the stretch, then the fault; or before 32 KiB of output, a
// distance reaching before the start.
LateCase FixedLate(const char* name, FixedFault fault) {
  BitWriter bits;
  bits.Put(1, 1);
  bits.Put(1, 2);
  auto code = [&](unsigned symbol) {
    if (symbol < 144)
      bits.PutCode(0x30 + symbol, 8);
    else if (symbol < 256)
      bits.PutCode(0x190 + symbol - 144, 9);
    else if (symbol < 280)
      bits.PutCode(symbol - 256, 7);
    else
      bits.PutCode(0xC0 + symbol - 280, 8);
  };
  Units units{code, [&](unsigned symbol) { bits.PutCode(symbol, 5); }, bits};
  if (fault == FixedFault::TooFarBack) {
    units.Literal('A');
    for (int i = 0; i < 77; ++i) units.Copy(285, 0, 0);
  } else {
    units.Stretch(30);
  }
  const std::uint64_t faultAt = units.output;
  if (fault == FixedFault::DistanceSymbol30) {
    code(257);
    bits.PutCode(30, 5);
  } else if (fault == FixedFault::LengthSymbol286) {
    code(286);
  } else {
    units.Copy(257, 0, 29);  // 24577 back, after 19867 bytes
  }
  units.End();
  return {name, bits.Stream(), faultAt, true};
}

TEST(DeflateChecker, JudgesEveryLimitAsZlibDoes) {
  std::vector<unsigned> shortCodes(286);
  for (const unsigned symbol : {unsigned{'A'}, 285U}) shortCodes[symbol] = 2;
  for (const unsigned symbol : {unsigned{'B'}, 256U}) shortCodes[symbol] = 3;
  for (const unsigned symbol : {257U, 258U, 265U, 284U}) shortCodes[symbol] = 4;
  // Codes of 1 to 14 bits: longer than any table's first level, for literals and distances.
  std::vector<unsigned> longCodes(286);
  const unsigned chain[] = {'A', 285, 257, 256, 258, 265, 284, 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I'};
  for (unsigned i = 0; i < 14; ++i) longCodes[chain[i]] = i + 1;
  longCodes[chain[14]] = 14;
  std::vector<unsigned> longDistances(15);
  for (unsigned i = 0; i < 14; ++i) longDistances[i] = i + 1;
  longDistances[14] = 14;
  const LateCase cases[] = {
      DynamicLate("short codes", shortCodes, {2, 2, 2, 2}, false),
      DynamicLate("codes of up to 14 bits", longCodes, longDistances, false),
      DynamicLate("a distance code left out of an incomplete set", shortCodes, {1}, true),
      FixedLate("fixed codes, distance symbol 30", FixedFault::DistanceSymbol30),
      FixedLate("fixed codes, length symbol 286", FixedFault::LengthSymbol286),
      FixedLate("a distance before the start of the output", FixedFault::TooFarBack),
  };
  for (const LateCase& test : cases) {
    ASSERT_TRUE(ZlibDelivers(test.stream, test.faultAt)) << test.name;
    ASSERT_EQ(ZlibDelivers(test.stream, test.faultAt + 1), !test.fault) << test.name;
    // Every limit over the last copies before the fault (or the end) and just
    // past it; and limits far enough past it for the checker to meet it at speed.
    std::vector<std::uint64_t> limits = {test.faultAt + 300, test.faultAt + 5000};
    for (std::uint64_t limit = test.faultAt - 1200; limit <= test.faultAt + 2; ++limit) limits.push_back(limit);
    for (const std::uint64_t limit : limits) {
      const bool zlibTakes = ZlibDelivers(test.stream, limit);
      for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{64}, test.stream.size()}) {
        const DeflateChecker checker = Checked(test.stream, limit, piece);
        ASSERT_EQ(!checker.Refused() && checker.Vouched() >= limit, zlibTakes)
            << test.name << ", limit " << limit << ", pieces of " << piece;
        ASSERT_EQ(checker.Refused(), test.fault && limit > test.faultAt)
            << test.name << ", limit " << limit << ", pieces of " << piece;
      }
    }
  }
}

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

}  // namespace
