#include "inflate/deflate_checker.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace dotsmith::inflate {
namespace {

constexpr unsigned kMaxCodeBits = 15;
constexpr unsigned kLengthRootBits = 11;
constexpr unsigned kDistanceRootBits = 8;
constexpr unsigned kCodeLengthRootBits = 7;  // code-length codes are at most 7 bits
// The longest unit taken at once is a dynamic block's header (under 600
// bytes); a piece's first bytes are joined to an unfinished unit in this much.
constexpr std::size_t kJoinBytes = 1024;

constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistanceBase = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                                         33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                                         1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::array<std::uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                           11, 4,  12, 3, 13, 2, 14, 1, 15};

enum class CodeKind { CodeLengths, LiteralLengths, Distances };

// Entry kinds: a literal (or a code length), a length or a distance with its
// extra bits in the low four bits, the end of the block, a symbol that no
// stream may use, and a root entry leading to a subtable of (low bits) bits.
constexpr std::uint8_t kPlain = 0x00;
constexpr std::uint8_t kWithExtra = 0x10;
constexpr std::uint8_t kEndOfBlock = 0x20;
constexpr std::uint8_t kUnusable = 0x30;
constexpr std::uint8_t kLink = 0x80;
// A length with its distance and all their extra bits.
constexpr std::size_t kLongestUnit = 15 + 5 + 15 + 13;

// The fast path's literal/length entries, one for each value of the root's
// bits: what one unit does to the output and how many bits it takes. A
// literal makes one byte; a length takes its extra bits, and where its
// distance's code is among the root's bits too, the distance with its extra
// bits as well. Anything else (a code longer than the root, the end of the
// block, a symbol no stream may use, a missing code) is left to the careful
// path, one symbol at a time.
constexpr unsigned kFastExtraShift = 8;             // bits 0-7: bits taken; 8-15: where the extra bits begin
constexpr unsigned kFastMaskShift = 16;             // bits 16-20: the extra bits' mask
constexpr std::uint32_t kFastDistance = 1U << 21U;  // a distance follows, to be looked up
constexpr std::uint32_t kFastCareful = 1U << 22U;   // left to the careful path
constexpr unsigned kFastOutputShift = 23;           // bits 23-31: one literal, or a length's base
// A distance entry: the bits it takes, extra bits included, and those of its code alone.
constexpr std::uint16_t kFastDistanceCareful = 0x8000;
constexpr unsigned kFastDistanceCodeShift = 8;
constexpr unsigned kFastDistanceBits = 10;
// Distances reach at most this far back: from here on, none reaches before
// the start of the output.
constexpr std::uint64_t kWindowSize = 32768;
constexpr std::uint64_t kLongestOutput = 258;  // of one unit

constexpr std::uint32_t FastEntry(unsigned bits, unsigned extraShift, unsigned extraMask, std::uint32_t match,
                                  unsigned output) noexcept {
  return bits | (extraShift << kFastExtraShift) | (extraMask << kFastMaskShift) | match | (output << kFastOutputShift);
}

DeflateChecker::Entry Meaning(CodeKind kind, std::size_t symbol) {
  if (kind == CodeKind::CodeLengths) return {static_cast<std::uint16_t>(symbol), 0, kPlain};
  if (kind == CodeKind::Distances) {
    if (symbol >= kDistanceBase.size()) return {0, 0, kUnusable};
    return {kDistanceBase[symbol], 0, static_cast<std::uint8_t>(kWithExtra | kDistanceExtra[symbol])};
  }
  if (symbol < 256) return {static_cast<std::uint16_t>(symbol), 0, kPlain};
  if (symbol == 256) return {0, 0, kEndOfBlock};
  if (symbol - 257 >= kLengthBase.size()) return {0, 0, kUnusable};
  return {kLengthBase[symbol - 257], 0, static_cast<std::uint8_t>(kWithExtra | kLengthExtra[symbol - 257])};
}

// Up to 64 bits from `bit` on, and how many of them the data really has.
struct Bits {
  std::uint64_t value;
  std::size_t count;
};

// Both on the hot path of every symbol: inlined whatever the optimiser thinks.
[[gnu::always_inline]] inline Bits Peek(std::span<const std::uint8_t> data, std::size_t bit) noexcept {
  const std::size_t byte = bit / 8;
  const auto shift = static_cast<unsigned>(bit % 8);
  std::uint64_t value = 0;
  if (byte + 8 <= data.size()) {
    std::memcpy(&value, data.data() + byte, 8);  // little-endian, as deflate packs its bits
    return {value >> shift, 64 - shift};
  }
  const std::size_t have = data.size() > byte ? data.size() - byte : 0;
  for (std::size_t i = 0; i < have; ++i) value |= std::uint64_t{data[byte + i]} << (8 * i);
  return {value >> shift, have * 8 > shift ? have * 8 - shift : 0};
}

constexpr std::uint64_t Mask(unsigned bits) noexcept {
  return (std::uint64_t{1} << bits) - 1;
}

// The bit order of each byte turned round: deflate sends codes from their
// highest bit on, and the tables are indexed from the stream's first bit.
constexpr std::array<std::uint8_t, 256> kByteReversed = [] {
  std::array<std::uint8_t, 256> reversed{};
  for (unsigned byte = 0; byte < 256; ++byte)
    for (unsigned i = 0; i < 8; ++i) reversed[byte] |= static_cast<std::uint8_t>(((byte >> i) & 1U) << (7U - i));
  return reversed;
}();

unsigned Reversed(unsigned code, unsigned length) noexcept {
  const unsigned sixteen = (unsigned{kByteReversed[code & 0xFFU]} << 8U) | kByteReversed[(code >> 8U) & 0xFFU];
  return sixteen >> (16U - length);
}

// How many codes there are of each length, 0 to kMaxCodeBits.
std::array<unsigned, 16> CountsOf(std::span<const std::uint8_t> lengths) noexcept {
  std::array<unsigned, 16> count{};
  for (const std::uint8_t length : lengths) ++count[length];
  return count;
}

// The first code of each length, in the canonical order.
std::array<unsigned, 17> FirstCodes(const std::array<unsigned, 16>& count) noexcept {
  std::array<unsigned, 17> next{};
  for (unsigned length = 1; length <= kMaxCodeBits; ++length) next[length + 1] = (next[length] + count[length]) << 1U;
  return next;
}

// Each root entry that codes longer than the root share leads to a subtable
// wide enough for the longest of them.
void AddSubtables(std::span<const std::uint8_t> lengths, unsigned rootBits, std::array<unsigned, 17> code,
                  std::vector<DeflateChecker::Entry>& table) {
  std::array<std::uint8_t, std::size_t{1} << kLengthRootBits> subBits{};  // the widest root
  for (const std::uint8_t length : lengths) {
    if (length <= rootBits) {
      if (length != 0) ++code[length];
      continue;
    }
    const unsigned prefix = Reversed(code[length]++, length) & static_cast<unsigned>(Mask(rootBits));
    subBits[prefix] = std::max<std::uint8_t>(subBits[prefix], static_cast<std::uint8_t>(length - rootBits));
  }
  for (std::size_t prefix = 0; prefix < (std::size_t{1} << rootBits); ++prefix) {
    if (subBits[prefix] == 0) continue;
    table[prefix] = {static_cast<std::uint16_t>(table.size()), 0, static_cast<std::uint8_t>(kLink | subBits[prefix])};
    table.resize(table.size() + (std::size_t{1} << subBits[prefix]));
  }
}

// Every `step`th entry from `first` up to `end` becomes `entry`; as one word,
// which the compiler then stores at once.
void Fill(std::vector<DeflateChecker::Entry>& table, std::size_t first, std::size_t end, std::size_t step,
          DeflateChecker::Entry entry) noexcept {
  const auto word = std::bit_cast<std::uint32_t>(entry);
  for (std::size_t i = first; i < end; i += step) table[i] = std::bit_cast<DeflateChecker::Entry>(word);
}

// Builds the decoding table of a canonical code from its code lengths;
// false where zlib refuses the set: over-subscribed, or incomplete other
// than a single one-bit code (and for code-length codes, no code at all).
bool BuildTable(std::span<const std::uint8_t> lengths, unsigned rootBits, CodeKind kind,
                std::vector<DeflateChecker::Entry>& table) {
  const std::array<unsigned, 16> count = CountsOf(lengths);
  unsigned longest = 0;
  for (unsigned length = 1; length <= kMaxCodeBits; ++length)
    if (count[length] != 0) longest = length;
  int left = 1;
  for (unsigned length = 1; length <= kMaxCodeBits; ++length) {
    left = left * 2 - static_cast<int>(count[length]);
    if (left < 0) return false;
  }
  // A complete code fills every entry; only an incomplete one leaves some missing.
  if (left > 0) {
    table.assign(std::size_t{1} << rootBits, {});
  } else {
    table.resize(std::size_t{1} << rootBits);
  }
  if (longest == 0) return kind == CodeKind::Distances;  // a block without distances
  if (left > 0 && (kind == CodeKind::CodeLengths || longest != 1)) return false;

  const std::array<unsigned, 17> next = FirstCodes(count);
  if (longest > rootBits) AddSubtables(lengths, rootBits, next, table);
  std::array<unsigned, 17> code = next;
  for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
    const unsigned length = lengths[symbol];
    if (length == 0) continue;
    const unsigned reversed = Reversed(code[length]++, length);
    DeflateChecker::Entry entry = Meaning(kind, symbol);
    // A length or a distance takes its extra bits with it: one step on.
    entry.bits = static_cast<std::uint8_t>(length + ((entry.kind & 0xF0U) == kWithExtra ? entry.kind & 0x0FU : 0U));
    if (length <= rootBits) {
      Fill(table, reversed, std::size_t{1} << rootBits, std::size_t{1} << length, entry);
      continue;
    }
    const DeflateChecker::Entry root = table[reversed & Mask(rootBits)];
    const unsigned tail = length - rootBits;
    Fill(table, root.value + (reversed >> rootBits), root.value + (std::size_t{1} << (root.kind & 0x0FU)),
         std::size_t{1} << tail, entry);
  }
  return true;
}

// The entry that `bits` begin with; bits == 0 when the code set has none.
[[gnu::always_inline]] inline DeflateChecker::Entry Lookup(const std::vector<DeflateChecker::Entry>& table,
                                                           std::uint64_t bits, unsigned rootBits) noexcept {
  const DeflateChecker::Entry root = table[bits & Mask(rootBits)];
  if ((root.kind & kLink) == 0) return root;
  return table[root.value + ((bits >> rootBits) & Mask(root.kind & 0x0FU))];
}

}  // namespace

DeflateChecker::DeflateChecker(std::uint64_t outputLimit) : outputLimit_(outputLimit) {
  if (outputLimit_ == 0) stage_ = Stage::Done;
}

void DeflateChecker::Account(std::uint64_t bytes) noexcept {
  produced_ += bytes;
  if (produced_ >= outputLimit_) stage_ = Stage::Done;
}

void DeflateChecker::Feed(std::span<const std::uint8_t> piece) {
  if (stage_ == Stage::Done || stage_ == Stage::Refused) return;
  std::size_t bit = 0;
  if (!carry_.empty()) {
    const std::size_t joined = std::min(piece.size(), kJoinBytes);
    const std::size_t carriedBits = carry_.size() * 8;
    carry_.insert(carry_.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(joined));
    std::size_t jointBit = carryBit_;
    if (Run(carry_, jointBit) == Step::Stop) return;
    if (jointBit < carriedBits) {  // the unit goes on beyond what was joined
      if (joined < piece.size()) {
        Refuse();  // no unit is that long
        return;
      }
      carry_.erase(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(jointBit / 8));
      carryBit_ = jointBit % 8;
      return;
    }
    bit = jointBit - carriedBits;
    carry_.clear();
  }
  if (Run(piece, bit) == Step::NeedMore) {
    carry_.assign(piece.begin() + static_cast<std::ptrdiff_t>(std::min(bit / 8, piece.size())), piece.end());
    carryBit_ = bit % 8;
  }
}

DeflateChecker::Step DeflateChecker::Run(std::span<const std::uint8_t> data, std::size_t& bit) {
  while (true) {
    Step step = Step::Stop;
    switch (stage_) {
      case Stage::BlockStart:
        step = StartBlock(data, bit);
        break;
      case Stage::Stored:
        step = CopyStored(data, bit);
        break;
      case Stage::Coded:
        step = DecodeSymbols(data, bit);
        break;
      case Stage::Done:
      case Stage::Refused:
        return Step::Stop;
    }
    if (step != Step::Progress) return step;
  }
}

DeflateChecker::Step DeflateChecker::StartBlock(std::span<const std::uint8_t> data, std::size_t& bit) {
  const Bits head = Peek(data, bit);
  if (head.count < 3) return Step::NeedMore;
  const auto type = static_cast<unsigned>((head.value >> 1U) & 3U);
  const bool final = (head.value & 1U) != 0;
  if (type == 0) {
    const std::size_t lengths = (bit + 3 + 7) / 8 * 8;  // LEN and NLEN start on a byte
    const Bits stored = Peek(data, lengths);
    if (stored.count < 32) return Step::NeedMore;
    const auto length = static_cast<std::uint32_t>(stored.value & 0xFFFFU);
    if (length != (~(stored.value >> 16U) & 0xFFFFU)) {
      Refuse();
      return Step::Stop;
    }
    finalBlock_ = final;
    storedLeft_ = length;
    bit = lengths + 32;
    stage_ = Stage::Stored;
    return Step::Progress;
  }
  if (type == 1) {
    std::array<std::uint8_t, 288> literal{};
    std::fill(literal.begin(), literal.begin() + 144, std::uint8_t{8});
    std::fill(literal.begin() + 144, literal.begin() + 256, std::uint8_t{9});
    std::fill(literal.begin() + 256, literal.begin() + 280, std::uint8_t{7});
    std::fill(literal.begin() + 280, literal.end(), std::uint8_t{8});
    std::array<std::uint8_t, 32> distance{};
    distance.fill(5);
    BuildTable(literal, kLengthRootBits, CodeKind::LiteralLengths, lengths_);
    BuildTable(distance, kDistanceRootBits, CodeKind::Distances, distances_);
    BuildFastTables(literal, distance);
    finalBlock_ = final;
    bit += 3;
    stage_ = Stage::Coded;
    return Step::Progress;
  }
  if (type == 2) {
    std::size_t at = bit + 3;
    const Step step = ReadCodeLengths(data, at);
    if (step == Step::Progress) {
      finalBlock_ = final;
      bit = at;
      stage_ = Stage::Coded;
    }
    return step;
  }
  Refuse();  // block type 3
  return Step::Stop;
}

DeflateChecker::Step DeflateChecker::ReadCodeLengths(std::span<const std::uint8_t> data, std::size_t& bit) {
  const Bits counts = Peek(data, bit);
  if (counts.count < 14) return Step::NeedMore;
  const auto literalCount = static_cast<std::size_t>((counts.value & 0x1FU) + 257);
  const auto distanceCount = static_cast<std::size_t>(((counts.value >> 5U) & 0x1FU) + 1);
  const auto codeCount = static_cast<std::size_t>(((counts.value >> 10U) & 0xFU) + 4);
  if (literalCount > 286 || distanceCount > 30) {
    Refuse();
    return Step::Stop;
  }
  std::size_t at = bit + 14;
  std::array<std::uint8_t, 19> codeLengths{};
  for (std::size_t i = 0; i < codeCount; ++i, at += 3) {
    const Bits length = Peek(data, at);
    if (length.count < 3) return Step::NeedMore;
    codeLengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(length.value & 7U);
  }
  std::vector<Entry> codeTable;
  if (!BuildTable(codeLengths, kCodeLengthRootBits, CodeKind::CodeLengths, codeTable)) {
    Refuse();
    return Step::Stop;
  }
  std::array<std::uint8_t, 286 + 30> lengths{};
  const std::size_t total = literalCount + distanceCount;
  std::size_t have = 0;
  while (have < total) {
    const Bits next = Peek(data, at);
    const Entry entry = Lookup(codeTable, next.value, kCodeLengthRootBits);
    if (entry.bits > next.count || next.count < 1) return Step::NeedMore;
    if (entry.value < 16) {
      lengths[have++] = static_cast<std::uint8_t>(entry.value);
      at += entry.bits;
      continue;
    }
    static constexpr std::array<unsigned, 3> kExtra = {2, 3, 7};
    static constexpr std::array<unsigned, 3> kBase = {3, 3, 11};
    const unsigned kindIndex = entry.value - 16U;
    if (entry.bits + kExtra[kindIndex] > next.count) return Step::NeedMore;
    const auto repeat =
        static_cast<std::size_t>(kBase[kindIndex] + ((next.value >> entry.bits) & Mask(kExtra[kindIndex])));
    if ((entry.value == 16 && have == 0) || have + repeat > total) {
      Refuse();
      return Step::Stop;
    }
    const std::uint8_t value = entry.value == 16 ? lengths[have - 1] : std::uint8_t{0};
    std::fill_n(lengths.begin() + static_cast<std::ptrdiff_t>(have), repeat, value);
    have += repeat;
    at += entry.bits + kExtra[kindIndex];
  }
  const auto all = std::span<const std::uint8_t>(lengths);
  if (lengths[256] == 0 || !BuildTable(all.first(literalCount), kLengthRootBits, CodeKind::LiteralLengths, lengths_) ||
      !BuildTable(all.subspan(literalCount, distanceCount), kDistanceRootBits, CodeKind::Distances, distances_)) {
    Refuse();
    return Step::Stop;
  }
  BuildFastTables(all.first(literalCount), all.subspan(literalCount, distanceCount));
  bit = at;
  return Step::Progress;
}

DeflateChecker::Step DeflateChecker::CopyStored(std::span<const std::uint8_t> data, std::size_t& bit) {
  const std::size_t available = data.size() - std::min(data.size(), bit / 8);
  const auto taken = static_cast<std::uint32_t>(std::min<std::size_t>(storedLeft_, available));
  storedLeft_ -= taken;
  bit += std::size_t{taken} * 8;
  Account(taken);
  if (stage_ == Stage::Done) return Step::Stop;
  if (storedLeft_ > 0) return Step::NeedMore;
  stage_ = finalBlock_ ? Stage::Done : Stage::BlockStart;
  return stage_ == Stage::Done ? Step::Stop : Step::Progress;
}

void DeflateChecker::BuildFastTables(std::span<const std::uint8_t> literalLengths,
                                     std::span<const std::uint8_t> distanceLengths) {
  fastDistances_.fill(kFastDistanceCareful);
  std::array<unsigned, 17> code = FirstCodes(CountsOf(distanceLengths));
  for (std::size_t symbol = 0; symbol < distanceLengths.size(); ++symbol) {
    const unsigned length = distanceLengths[symbol];
    if (length == 0) continue;
    const unsigned reversed = Reversed(code[length]++, length);
    if (length > kFastDistanceBits || symbol >= kDistanceBase.size()) continue;
    const auto entry =
        static_cast<std::uint16_t>((length + kDistanceExtra[symbol]) | (length << kFastDistanceCodeShift));
    for (std::size_t i = reversed; i < fastDistances_.size(); i += std::size_t{1} << length) fastDistances_[i] = entry;
  }
  fastLengths_.assign(std::size_t{1} << kLengthRootBits, kFastCareful);
  code = FirstCodes(CountsOf(literalLengths));
  for (std::size_t symbol = 0; symbol < literalLengths.size(); ++symbol) {
    const unsigned length = literalLengths[symbol];
    if (length == 0) continue;
    const unsigned reversed = Reversed(code[length]++, length);
    const std::size_t step = std::size_t{1} << length;
    if (length > kLengthRootBits) continue;
    if (symbol < 256) {
      const std::uint32_t literal = FastEntry(length, 0, 0, 0, 1);
      for (std::size_t i = reversed; i < fastLengths_.size(); i += step) fastLengths_[i] = literal;
      continue;
    }
    if (symbol == 256 || symbol - 257 >= kLengthBase.size()) continue;  // the end of the block, or unusable
    const unsigned extra = kLengthExtra[symbol - 257];
    const unsigned bits = length + extra;
    const std::uint32_t alone =
        FastEntry(bits, length, static_cast<unsigned>(Mask(extra)), kFastDistance, kLengthBase[symbol - 257]);
    for (std::size_t i = reversed; i < fastLengths_.size(); i += step) {
      // Where the distance's code is whole among the root's bits left after the length's, it comes along.
      const std::uint16_t distance = fastDistances_[(i >> bits) & Mask(kFastDistanceBits)];
      const bool whole =
          (distance & kFastDistanceCareful) == 0 && bits + (distance >> kFastDistanceCodeShift) <= kLengthRootBits;
      fastLengths_[i] = whole ? (alone & ~(0xFFU | kFastDistance)) | (bits + (distance & 0xFFU)) : alone;
    }
  }
}

void DeflateChecker::SkipOrdinaryUnits(std::span<const std::uint8_t> data, std::size_t& bit) {
  // Only where no distance can reach before the output's start, no unit can
  // reach the limit, and every load of 8 bytes stays inside the data.
  const std::uint64_t end = outputLimit_ - std::min(outputLimit_, kLongestOutput);
  if (produced_ < kWindowSize || produced_ >= end || data.size() < 8 || bit / 8 > data.size() - 8) return;
  const std::uint8_t* const start = data.data();
  const std::uint8_t* const lastLoad = start + (data.size() - 8);
  const std::uint32_t* const literals = fastLengths_.data();
  const std::uint16_t* const distances = fastDistances_.data();
  const std::uint8_t* next = start + bit / 8;
  std::uint64_t buffer = 0;
  unsigned count = 0;
  // Whole bytes are loaded at once; the buffer's bits above `count` are either
  // zero or the stream's own next bits, so the next load may be or-ed in.
  auto refill = [&] {
    std::uint64_t loaded = 0;
    std::memcpy(&loaded, next, 8);  // little-endian, as deflate packs its bits
    buffer |= loaded << count;
    next += (63U - count) / 8U;
    count |= 56U;
  };
  refill();
  buffer >>= bit % 8;
  count -= static_cast<unsigned>(bit % 8);
  std::uint64_t produced = produced_;
  // A unit takes at most 48 of the 56 bits or more a load leaves: the next
  // entry's root bits are there before the next load, which then runs beside it.
  static_assert(kLongestUnit <= 56 && kLongestUnit + kLengthRootBits <= 64);
  std::uint32_t entry = literals[buffer & Mask(kLengthRootBits)];
  while (produced < end && next <= lastLoad) {
    refill();
    if ((entry & kFastCareful) != 0) break;
    unsigned unit = entry & 0xFFU;
    if ((entry & kFastDistance) != 0) {
      const std::uint16_t distance = distances[(buffer >> unit) & Mask(kFastDistanceBits)];
      if ((distance & kFastDistanceCareful) != 0) break;
      unit += distance & 0xFFU;
    }
    const unsigned extra =
        static_cast<unsigned>(buffer >> ((entry >> kFastExtraShift) & 0xFFU)) & ((entry >> kFastMaskShift) & 0x1FU);
    produced += (entry >> kFastOutputShift) + extra;
    buffer >>= unit;
    count -= unit;
    entry = literals[buffer & Mask(kLengthRootBits)];
  }
  produced_ = produced;
  bit = static_cast<std::size_t>(next - start) * 8 - count;
}

DeflateChecker::Step DeflateChecker::DecodeSymbols(std::span<const std::uint8_t> data, std::size_t& bit) {
  while (true) {
    SkipOrdinaryUnits(data, bit);
    const Step step = DecodeUnit(data, bit);
    if (step != Step::Progress || stage_ != Stage::Coded) return step;
  }
}

// One symbol (with its distance for a length) the careful way: a code
// missing from the set is a refusal only when all the bits it could take
// are there; a distance must not reach before the start of the output.
DeflateChecker::Step DeflateChecker::DecodeUnit(std::span<const std::uint8_t> data, std::size_t& bit) {
  const Bits next = Peek(data, bit);
  const std::uint64_t bits = next.value;
  const std::size_t available = next.count;
  const Entry symbol = Lookup(lengths_, bits, kLengthRootBits);
  if (symbol.bits == 0) return Missing(available);
  if (symbol.bits > available) return Step::NeedMore;
  if (symbol.kind == kPlain) {
    bit += symbol.bits;
    Account(1);
    return stage_ == Stage::Done ? Step::Stop : Step::Progress;
  }
  if (symbol.kind == kEndOfBlock) {
    bit += symbol.bits;
    stage_ = finalBlock_ ? Stage::Done : Stage::BlockStart;
    return stage_ == Stage::Done ? Step::Stop : Step::Progress;
  }
  if (symbol.kind == kUnusable) {
    Refuse();
    return Step::Stop;
  }
  const unsigned lengthExtra = symbol.kind & 0x0FU;
  const std::uint64_t length = symbol.value + ((bits >> (symbol.bits - lengthExtra)) & Mask(lengthExtra));
  const std::uint64_t rest = bits >> symbol.bits;
  const std::size_t restAvailable = available - symbol.bits;
  const Entry distance = Lookup(distances_, rest, kDistanceRootBits);
  if (distance.bits == 0) return Missing(restAvailable);
  if (distance.kind == kUnusable) {
    if (restAvailable < distance.bits) return Step::NeedMore;
    Refuse();
    return Step::Stop;
  }
  if (distance.bits > restAvailable) return Step::NeedMore;
  const unsigned distanceExtra = distance.kind & 0x0FU;
  const std::uint64_t offset = distance.value + ((rest >> (distance.bits - distanceExtra)) & Mask(distanceExtra));
  if (offset > produced_) {  // before the start of the output
    Refuse();
    return Step::Stop;
  }
  bit += symbol.bits + distance.bits;
  Account(length);
  return stage_ == Stage::Done ? Step::Stop : Step::Progress;
}

DeflateChecker::Step DeflateChecker::Missing(std::size_t available) noexcept {
  if (available < kMaxCodeBits) return Step::NeedMore;
  Refuse();
  return Step::Stop;
}

}  // namespace dotsmith::inflate
