// The deflate checker against zlib itself: ordinary streams of every
// strategy are vouched for; streams that zlib refuses but a lenient
// decompressor could take are refused, each for the reason zlib gives.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "inflate/code_tables.h"
#include "inflate/deflate_checker.h"
#include "tests/support/deflate_writer.h"
#include "tests/support/image_like.h"
#include "tests/support/png_builder.h"

namespace {

using dotsmith::inflate::DeflateChecker;
using dotsmith::inflate::Refusal;
using testing_support::BitWriter;
using testing_support::Bytes;
using testing_support::Compress;
using testing_support::DynamicBlock;
using testing_support::ImageLike;
using testing_support::LengthSymbol;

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
  return testing_support::CompressInBlocks(data, level, Z_DEFAULT_STRATEGY, 15, flush, every);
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

// zlib's own verdict, given room for `room` bytes: its result, its message
// and the bytes it delivered before stopping.
struct ZlibVerdict {
  int code;
  std::string message;
  std::uint64_t delivered;
};

ZlibVerdict ZlibJudges(const Bytes& stream, std::size_t room) {
  z_stream z{};
  inflateInit(&z);
  Bytes output(room);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = output.data();
  z.avail_out = static_cast<uInt>(output.size());
  const int code = inflate(&z, Z_NO_FLUSH);
  ZlibVerdict verdict{code, z.msg != nullptr ? z.msg : "", z.total_out};
  inflateEnd(&z);
  return verdict;
}

// Zero bits after a fault, so that every bit a code could take is there.
Bytes Padded(BitWriter bits) {
  bits.Put(0, 32);
  return bits.Stream();
}

// A code-length code with the repeats: 0..12 of four bits, 13..18 of five.
std::vector<unsigned> RepeatingCodeLengthCode() {
  std::vector<unsigned> code(19, 4);
  for (unsigned symbol = 13; symbol < 19; ++symbol) code[symbol] = 5;
  return code;
}

// A fixed block's header and the code of a literal/length symbol in it.
void PutFixed(BitWriter& bits, unsigned symbol) {
  if (symbol < 144)
    bits.PutCode(0x30 + symbol, 8);
  else if (symbol < 256)
    bits.PutCode(0x190 + symbol - 144, 9);
  else if (symbol < 280)
    bits.PutCode(symbol - 256, 7);
  else
    bits.PutCode(0xC0 + symbol - 280, 8);
}

TEST(DeflateChecker, GivesZlibsReasonForEachRefusal) {
  struct Case {
    const char* name;
    Bytes stream;
    Refusal reason;
    const char* zlibMessage;
  };
  std::vector<Case> cases;
  {
    BitWriter bits;
    bits.Put(1, 1);
    bits.Put(3, 2);
    cases.push_back({"block type 3", Padded(bits), Refusal::InvalidBlockType, "invalid block type"});
  }
  {
    BitWriter bits;
    bits.Put(1, 1);
    bits.Put(0, 2);
    bits.Put(0, 5);  // to the byte
    bits.Put(5, 16);
    bits.Put(5, 16);  // not the complement of 5
    cases.push_back({"a stored block's lengths not each other's complement", Padded(bits),
                     Refusal::InvalidStoredBlockLengths, "invalid stored block lengths"});
  }
  for (const auto& [literals, distances] : {std::pair{287U, 1U}, std::pair{257U, 31U}}) {
    BitWriter bits;
    bits.Put(1, 1);
    bits.Put(2, 2);
    bits.Put(literals - 257, 5);
    bits.Put(distances - 1, 5);
    cases.push_back({literals > 286 ? "287 literal/length codes" : "31 distance codes", Padded(bits),
                     Refusal::TooManyLengthOrDistanceSymbols, "too many length or distance symbols"});
  }
  {
    DynamicBlock block = CompleteCodes();
    block.codeLengthCode[15] = 0;  // fifteen codes of four bits
    cases.push_back(
        {"an incomplete code-length code", Written(block), Refusal::InvalidCodeLengthsSet, "invalid code lengths set"});
    block.codeLengthCode[15] = 4;
    block.codeLengthCode[16] = 4;  // seventeen
    cases.push_back({"an over-subscribed code-length code", Written(block), Refusal::InvalidCodeLengthsSet,
                     "invalid code lengths set"});
  }
  {
    // zlib takes a code-length code of no codes at all, reads every code
    // length as 0 a bit each, and so misses the end of the block.
    BitWriter bits;
    testing_support::WriteDynamicHeader(bits, true, 257, 1, std::vector<unsigned>(19), {});
    for (int i = 0; i < 258; ++i) bits.Put(0, 1);
    cases.push_back({"a code-length code of no codes", Padded(bits), Refusal::MissingEndOfBlockCode,
                     "invalid code -- missing end-of-block"});
  }
  {
    BitWriter bits;
    testing_support::WriteDynamicHeader(bits, true, 257, 1, RepeatingCodeLengthCode(), {{16, 0}});
    cases.push_back({"a repeat of the last length before any", Padded(bits), Refusal::InvalidBitLengthRepeat,
                     "invalid bit length repeat"});
  }
  {
    BitWriter bits;  // 138 + 127 zeros of 258 lengths
    testing_support::WriteDynamicHeader(bits, true, 257, 1, RepeatingCodeLengthCode(), {{18, 127}, {18, 116}});
    cases.push_back({"a repeat beyond the count of lengths", Padded(bits), Refusal::InvalidBitLengthRepeat,
                     "invalid bit length repeat"});
  }
  {
    DynamicBlock block;
    for (const unsigned symbol : {unsigned{'A'}, unsigned{'B'}, unsigned{'C'}, 257U}) block.literal[symbol] = 2;
    block.WriteHeader();
    cases.push_back({"no code for the end of the block", Padded(block.bits), Refusal::MissingEndOfBlockCode,
                     "invalid code -- missing end-of-block"});
  }
  {
    DynamicBlock block = CompleteCodes();
    block.literal[257] = 0;  // three codes of two bits
    cases.push_back({"an incomplete literal/length code", Written(block), Refusal::InvalidLiteralLengthsSet,
                     "invalid literal/lengths set"});
    block.literal[257] = 2;
    block.literal['C'] = 2;  // five
    cases.push_back({"an over-subscribed literal/length code", Written(block), Refusal::InvalidLiteralLengthsSet,
                     "invalid literal/lengths set"});
  }
  for (const std::vector<unsigned>& distance : {std::vector<unsigned>{2, 2}, std::vector<unsigned>{1, 1, 1}}) {
    DynamicBlock block = CompleteCodes();
    block.distance = distance;
    cases.push_back({distance.size() == 2 ? "an incomplete distance code" : "an over-subscribed distance code",
                     Written(block), Refusal::InvalidDistancesSet, "invalid distances set"});
  }
  {
    BitWriter bits;
    bits.Put(1, 1);
    bits.Put(1, 2);
    PutFixed(bits, 'A');
    PutFixed(bits, 286);
    cases.push_back({"the fixed code's length symbol 286", Padded(bits), Refusal::InvalidLiteralLengthCode,
                     "invalid literal/length code"});
  }
  {
    DynamicBlock block;
    block.literal[256] = 1;  // a single code of one bit: zlib takes the set
    block.WriteHeader();
    block.bits.PutCode(1, 1);  // the code it lacks
    cases.push_back({"the code a single-code literal/length set lacks", Padded(block.bits),
                     Refusal::InvalidLiteralLengthCode, "invalid literal/length code"});
  }
  {
    BitWriter bits;
    bits.Put(1, 1);
    bits.Put(1, 2);
    PutFixed(bits, 'A');
    PutFixed(bits, 257);
    bits.PutCode(31, 5);
    cases.push_back(
        {"the fixed code's distance symbol 31", Padded(bits), Refusal::InvalidDistanceCode, "invalid distance code"});
  }
  for (const std::vector<unsigned>& distance : {std::vector<unsigned>{1}, std::vector<unsigned>{0}}) {
    DynamicBlock block = CompleteCodes();
    block.distance = distance;
    block.WriteHeader();
    block.Literal('A');
    block.Literal(257);
    block.bits.PutCode(1, 1);  // a code the one-bit set lacks; any code, where there is none
    cases.push_back({distance[0] == 1 ? "the code a single-code distance set lacks" : "a distance without any code",
                     Padded(block.bits), Refusal::InvalidDistanceCode, "invalid distance code"});
  }
  {
    DynamicBlock block = CompleteCodes();
    block.distance = {1, 1};
    block.WriteHeader();
    block.Literal('A');
    block.Copy(257, 1);  // distance 2 after one byte
    cases.push_back({"a distance before the start of the output", Padded(block.bits),
                     Refusal::InvalidDistanceTooFarBack, "invalid distance too far back"});
  }
  for (const Case& test : cases) {
    const std::size_t limit = 1000;  // far beyond the fault
    const ZlibVerdict zlib = ZlibJudges(test.stream, limit);
    ASSERT_EQ(zlib.code, Z_DATA_ERROR) << test.name;
    ASSERT_EQ(zlib.message, test.zlibMessage) << test.name;
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, test.stream.size()}) {
      const DeflateChecker checker = Checked(test.stream, limit, piece);
      EXPECT_TRUE(checker.Refused()) << test.name << ", pieces of " << piece;
      EXPECT_EQ(checker.Reason(), test.reason) << test.name << ", pieces of " << piece;
      EXPECT_EQ(checker.Vouched(), zlib.delivered) << test.name << ", pieces of " << piece;
    }
  }
  const DeflateChecker sound = Checked(Written(CompleteCodes()), 5, 1);
  EXPECT_FALSE(sound.Refused());
  EXPECT_EQ(sound.Reason(), Refusal::None);
}

// The most entries that the table of a complete canonical code of at most
// `symbols` codes of up to 15 bits takes with a root of `rootBits` bits,
// and the counts of code lengths that take them. Depth by depth: of the
// N_d nodes at depth d, count_d are codes and the others lead on to 2
// (N_d - count_d) nodes at d + 1, each with a code of its own below it.
// The nodes at depth d come last in their depth, under the last
// A_d = ceil(N_d / 2^(d - root)) root entries; a root entry leads to a
// subtable of 2^(D - root) entries, D its deepest code, which is
// 2^root + 2 A_(root+1) + the sum over d > root + 1 of A_d 2^(d - root - 1).
struct WorstCode {
  std::size_t entries;
  std::array<unsigned, 16> count;
};

WorstCode MostTableEntries(unsigned symbols, unsigned rootBits) {
  constexpr int kNone = std::numeric_limits<int>::min() / 2;
  const std::size_t side = symbols + 1;
  // best[d][N * side + left]: the most entries below depth d with N nodes there and `left` codes to spend.
  std::vector<std::vector<int>> best(17, std::vector<int>(side * side, kNone));
  for (std::size_t left = 0; left <= symbols; ++left) best[16][left] = 0;  // no node left at all
  auto gain = [&](unsigned depth, std::size_t nodes) -> int {
    if (depth <= rootBits) return 0;
    const std::size_t under = std::size_t{1} << (depth - rootBits);
    const auto entries = static_cast<int>((nodes + under - 1) / under);
    return depth == rootBits + 1 ? 2 * entries : entries * static_cast<int>(under / 2);
  };
  for (unsigned depth = 15; depth >= 1; --depth) {
    for (std::size_t nodes = 0; nodes <= symbols; ++nodes) {
      for (std::size_t left = nodes; left <= symbols; ++left) {
        int most = kNone;
        for (std::size_t codes = 0; codes <= nodes; ++codes) {
          const std::size_t next = 2 * (nodes - codes);
          if (next > left - codes) continue;
          most = std::max(most, best[depth + 1][next * side + left - codes]);
        }
        if (most != kNone) best[depth][nodes * side + left] = gain(depth, nodes) + most;
      }
    }
  }
  WorstCode worst{(std::size_t{1} << rootBits) + static_cast<std::size_t>(best[1][2 * side + symbols]), {}};
  std::size_t nodes = 2;
  std::size_t left = symbols;
  for (unsigned depth = 1; depth <= 15 && nodes != 0; ++depth) {
    const int wanted = best[depth][nodes * side + left] - gain(depth, nodes);
    for (std::size_t codes = 0; codes <= nodes; ++codes) {
      const std::size_t next = 2 * (nodes - codes);
      if (next <= left - codes && best[depth + 1][next * side + left - codes] == wanted) {
        worst.count[depth] = static_cast<unsigned>(codes);
        nodes = next;
        left -= codes;
        break;
      }
    }
  }
  return worst;
}

TEST(DeflateChecker, TablesHoldTheLargestCodeZlibAccepts) {
  namespace inflate = dotsmith::inflate;
  // The search gives zlib's own documented bounds for its roots of 9 and 6 bits.
  EXPECT_EQ(MostTableEntries(286, 9).entries, 852U);
  EXPECT_EQ(MostTableEntries(30, 6).entries, 592U);
  struct Case {
    unsigned symbols;
    unsigned rootBits;
    inflate::CodeKind kind;
    std::size_t tableSize;
  };
  const Case cases[] = {
      {286, inflate::kLiteralLengthRootBits, inflate::CodeKind::LiteralLengths, inflate::kLiteralLengthTableSize},
      {30, inflate::kDistanceRootBits, inflate::CodeKind::Distances, inflate::kDistanceTableSize},
  };
  for (const Case& test : cases) {
    const WorstCode worst = MostTableEntries(test.symbols, test.rootBits);
    EXPECT_EQ(worst.entries, test.tableSize) << test.symbols << " symbols";
    // The worst code, built: it takes those entries, and fits.
    std::vector<std::uint8_t> lengths;
    for (unsigned length = 1; length <= 15; ++length)
      lengths.insert(lengths.end(), worst.count[length], static_cast<std::uint8_t>(length));
    ASSERT_LE(lengths.size(), test.symbols);
    std::vector<inflate::CodeEntry> table(test.tableSize);
    const inflate::BuiltTable built = inflate::BuildCodeTable(lengths, test.rootBits, test.kind, table);
    EXPECT_EQ(built.set, inflate::CodeSet::Sound) << test.symbols << " symbols";
    EXPECT_EQ(built.entries, test.tableSize) << test.symbols << " symbols";
  }
  // Code-length codes are no longer than their root: no subtables.
  EXPECT_EQ(inflate::kCodeLengthTableSize, std::size_t{1} << inflate::kMaxCodeLengthBits);
}

// The fixed code's nine-bit literals (144..255) move where a block starts
// within its byte: a fixed block of `shift` of them, then the longest
// dynamic header there is, 316 code lengths of seven bits each, and a few
// literals and copies through it.
Bytes AfterTheLongestHeader(unsigned shift, std::uint64_t& output) {
  BitWriter bits;
  bits.Put(0, 1);
  bits.Put(1, 2);
  for (unsigned i = 0; i < shift; ++i) PutFixed(bits, 200);
  PutFixed(bits, 256);
  // Literal/lengths of 8 and 9 bits (226 and 60), distances of 4 and 5 (2 and 28); the code-length
  // code gives those four lengths its seven-bit codes.
  std::vector<unsigned> codeLengthCode(19);
  for (const unsigned length : {4U, 5U, 8U, 9U}) codeLengthCode[length] = 7;
  for (unsigned symbol = 0, length = 1; length <= 5; ++symbol)
    if (codeLengthCode[symbol] == 0) codeLengthCode[symbol] = length++;
  std::vector<LengthSymbol> symbols;
  std::vector<unsigned> literal(286);
  for (unsigned symbol = 0; symbol < 286; ++symbol) literal[symbol] = symbol < 226 ? 8 : 9;
  std::vector<unsigned> distance(30);
  for (unsigned symbol = 0; symbol < 30; ++symbol) distance[symbol] = symbol < 2 ? 4 : 5;
  for (const auto* lengths : {&literal, &distance})
    for (const unsigned length : *lengths) symbols.push_back({length});
  testing_support::WriteDynamicHeader(bits, true, 286, 30, codeLengthCode, symbols);
  const auto literalCodes = testing_support::CodesOf(literal);
  const auto distanceCodes = testing_support::CodesOf(distance);
  for (const unsigned symbol : {unsigned{'A'}, 200U}) bits.PutCode(literalCodes[symbol], literal[symbol]);
  bits.PutCode(literalCodes[257], literal[257]);  // length 3
  bits.PutCode(distanceCodes[1], distance[1]);    // distance 2
  bits.PutCode(literalCodes[256], literal[256]);
  output = shift + 2 + 3;
  return bits.Stream();
}

TEST(DeflateChecker, TakesTheLongestHeaderCutAnywhere) {
  for (unsigned shift = 0; shift < 8; ++shift) {
    std::uint64_t output = 0;
    const Bytes stream = AfterTheLongestHeader(shift, output);
    ASSERT_TRUE(ZlibDelivers(stream, output)) << "shift " << shift;
    ASSERT_GE(stream.size(), DeflateChecker::kLongestUnitBytes);
    const auto deflate = std::span(stream).subspan(2);
    for (std::size_t cut = 0; cut < deflate.size(); ++cut) {
      DeflateChecker checker(output);
      checker.Feed(deflate.first(cut));
      checker.Feed(deflate.subspan(cut));
      EXPECT_TRUE(!checker.Refused() && checker.Vouched() == output) << "shift " << shift << ", cut at " << cut;
    }
    const DeflateChecker bytewise = Checked(stream, output, 1);
    EXPECT_TRUE(!bytewise.Refused() && bytewise.Vouched() == output) << "shift " << shift << ", bytewise";
  }
}

TEST(DeflateChecker, VouchesForRowsAfterAMillionEmptyFixedBlocks) {
  // Ten bits each, a million of them end on a byte, where zlib's blocks of the rows follow.
  BitWriter bits;
  for (int block = 0; block < 1000000; ++block) {
    bits.Put(0, 1);
    bits.Put(1, 2);
    PutFixed(bits, 256);
  }
  const Bytes rows = ImageLike(300000);
  Bytes stream = bits.Stream();
  const Bytes deflated = Compress(rows, 6, Z_DEFAULT_STRATEGY, -15);
  stream.insert(stream.end(), deflated.begin(), deflated.end());
  ASSERT_TRUE(ZlibDelivers(stream, rows.size()));
  for (const std::size_t piece : {std::size_t{7}, std::size_t{65535}}) {
    const DeflateChecker checker = Checked(stream, rows.size(), piece);
    EXPECT_FALSE(checker.Refused()) << "pieces of " << piece;
    EXPECT_EQ(checker.Vouched(), rows.size()) << "pieces of " << piece;
  }
}

TEST(DeflateChecker, VouchesForThousandsOfSmallDynamicBlocks) {
  // Each block a code of its own: a literal of one bit, the end of two, another literal of three,
  // length 258 of four, lengths 3 and 4 of five; distances of one code of one bit, or four of two.
  DynamicBlock block;
  std::uint64_t output = 0;
  for (unsigned i = 0; i < 3000; ++i) {
    block.final = i == 2999;
    std::fill(block.literal.begin(), block.literal.end(), 0U);
    const unsigned literal = 'a' + i % 26;
    block.literal[literal] = 1;
    block.literal[256] = 2;
    block.literal[literal == 'z' ? 'a' : literal + 1] = 3;
    block.literal[285] = 4;
    block.literal[257] = 5;
    block.literal[258] = 5;
    block.distance = i % 2 == 0 ? std::vector<unsigned>{1} : std::vector<unsigned>{2, 2, 2, 2};
    block.WriteHeader();
    for (int unit = 0; unit < 5; ++unit) block.Literal(literal);
    block.Copy(257 + i % 2, 0);
    block.Copy(285, i % 2 == 0 ? 0 : 3);
    block.Literal(256);
    output += 5 + 3 + i % 2 + 258;
  }
  const Bytes written = block.bits.Stream();
  // And zlib's own: a dynamic block for every 256 bytes at level 1.
  const Bytes rows = ImageLike(400000);
  const Bytes zlibs = CompressInBlocks(rows, 1, Z_BLOCK, 256);
  for (const auto& [stream, size] : {std::pair{&written, output}, std::pair{&zlibs, std::uint64_t{rows.size()}}}) {
    ASSERT_TRUE(ZlibDelivers(*stream, size));
    for (const std::size_t piece : {std::size_t{1}, std::size_t{13}, std::size_t{65535}}) {
      // A limit beyond the end: the checker stops at the last block's end, having vouched for all of it.
      const DeflateChecker checker = Checked(*stream, size + 1, piece);
      EXPECT_FALSE(checker.Refused()) << size << " bytes, pieces of " << piece;
      EXPECT_EQ(checker.Vouched(), size) << size << " bytes, pieces of " << piece;
    }
  }
}

}  // namespace
