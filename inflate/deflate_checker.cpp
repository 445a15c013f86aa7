#include "inflate/deflate_checker.h"

#include <algorithm>
#include <cstring>

namespace dotsmith::inflate {
namespace {

constexpr std::array<std::uint8_t, kCodeLengthSymbols> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                                           11, 4,  12, 3, 13, 2, 14, 1, 15};
// A length with its distance and all their extra bits.
constexpr std::size_t kLongestUnit = 15 + 5 + 15 + 13;
// Distances reach at most this far back: from here on, none reaches before
// the start of the output.
constexpr std::uint64_t kWindowSize = 32768;
constexpr std::uint64_t kLongestOutput = 258;  // of one unit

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

}  // namespace

DeflateChecker::DeflateChecker(std::uint64_t outputLimit) : outputLimit_(outputLimit) {
  if (outputLimit_ == 0) stage_ = Stage::Done;
}

void DeflateChecker::Account(std::uint64_t bytes) noexcept {
  produced_ += bytes;
  if (produced_ >= outputLimit_) stage_ = Stage::Done;
}

DeflateChecker::Step DeflateChecker::Refuse(Refusal refusal) noexcept {
  stage_ = Stage::Refused;
  refusal_ = refusal;
  return Step::Stop;
}

void DeflateChecker::Feed(std::span<const std::uint8_t> piece) noexcept {
  if (stage_ == Stage::Done || stage_ == Stage::Refused) return;
  std::size_t bit = 0;
  if (carried_ != 0) {
    // The unfinished unit's bytes and the piece's first, up to the longest
    // unit's bytes from where the unit starts.
    const std::size_t joined = std::min(piece.size(), carry_.size() - carried_);
    std::copy_n(piece.begin(), joined, carry_.begin() + static_cast<std::ptrdiff_t>(carried_));
    const auto joint = std::span<const std::uint8_t>(carry_).first(carried_ + joined);
    const std::size_t carriedBits = carried_ * 8;
    std::size_t jointBit = carryBit_;
    if (Run(joint, jointBit) == Step::Stop) return;
    if (jointBit < carriedBits) {  // the unit goes on beyond what was joined
      // Cannot tell: the longest unit's bytes were there, and it did not end.
      if (joined < piece.size()) return static_cast<void>(Refuse(Refusal::CannotTell));
      const std::size_t from = jointBit / 8;
      std::copy(joint.begin() + static_cast<std::ptrdiff_t>(from), joint.end(), carry_.begin());
      carried_ = joint.size() - from;
      carryBit_ = jointBit % 8;
      return;
    }
    bit = jointBit - carriedBits;
    carried_ = 0;
  }
  if (Run(piece, bit) == Step::NeedMore) {
    const std::size_t from = std::min(bit / 8, piece.size());
    // Cannot tell: an unfinished unit longer than the longest.
    if (piece.size() - from > carry_.size()) return static_cast<void>(Refuse(Refusal::CannotTell));
    std::copy(piece.begin() + static_cast<std::ptrdiff_t>(from), piece.end(), carry_.begin());
    carried_ = piece.size() - from;
    carryBit_ = bit % 8;
  }
}

DeflateChecker::Step DeflateChecker::Run(std::span<const std::uint8_t> data, std::size_t& bit) noexcept {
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

DeflateChecker::Step DeflateChecker::StartBlock(std::span<const std::uint8_t> data, std::size_t& bit) noexcept {
  const Bits head = Peek(data, bit);
  if (head.count < 3) return Step::NeedMore;
  const auto type = static_cast<unsigned>((head.value >> 1U) & 3U);
  const bool final = (head.value & 1U) != 0;
  if (type == 0) {
    const std::size_t lengths = (bit + 3 + 7) / 8 * 8;  // LEN and NLEN start on a byte
    const Bits stored = Peek(data, lengths);
    if (stored.count < 32) return Step::NeedMore;
    const auto length = static_cast<std::uint32_t>(stored.value & 0xFFFFU);
    if (length != (~(stored.value >> 16U) & 0xFFFFU)) return Refuse(Refusal::InvalidStoredBlockLengths);
    finalBlock_ = final;
    storedLeft_ = length;
    bit = lengths + 32;
    stage_ = Stage::Stored;
    ++blocks_;
    return Step::Progress;
  }
  if (type == 1) {
    finalBlock_ = final;
    fixedCode_ = true;
    bit += 3;
    stage_ = Stage::Coded;
    ++blocks_;
    return Step::Progress;
  }
  if (type == 2) {
    std::size_t at = bit + 3;
    const Step step = ReadCodeLengths(data, at);
    if (step == Step::Progress) {
      finalBlock_ = final;
      fixedCode_ = false;
      bit = at;
      stage_ = Stage::Coded;
      ++blocks_;
    }
    return step;
  }
  return Refuse(Refusal::InvalidBlockType);
}

DeflateChecker::Step DeflateChecker::ReadCodeLengths(std::span<const std::uint8_t> data, std::size_t& bit) noexcept {
  const Bits counts = Peek(data, bit);
  if (counts.count < 14) return Step::NeedMore;
  const auto literalCount = static_cast<std::size_t>((counts.value & 0x1FU) + 257);
  const auto distanceCount = static_cast<std::size_t>(((counts.value >> 5U) & 0x1FU) + 1);
  const auto codeCount = static_cast<std::size_t>(((counts.value >> 10U) & 0xFU) + 4);
  if (literalCount > kMaxLiteralLengthSymbols || distanceCount > kMaxDistanceSymbols)
    return Refuse(Refusal::TooManyLengthOrDistanceSymbols);
  std::size_t at = bit + 14;
  std::array<std::uint8_t, kCodeLengthSymbols> codeLengths{};
  for (std::size_t i = 0; i < codeCount; ++i, at += 3) {
    const Bits length = Peek(data, at);
    if (length.count < 3) return Step::NeedMore;
    codeLengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(length.value & 7U);
  }
  std::array<CodeEntry, kCodeLengthTableSize> codeTable;
  if (BuildCodeTable(codeLengths, kCodeLengthRootBits, CodeKind::CodeLengths, codeTable).set != CodeSet::Sound)
    return Refuse(Refusal::InvalidCodeLengthsSet);
  std::array<std::uint8_t, kMaxLiteralLengthSymbols + kMaxDistanceSymbols> lengths{};
  const std::size_t total = literalCount + distanceCount;
  std::size_t have = 0;
  while (have < total) {
    const Bits next = Peek(data, at);
    const CodeEntry entry = codeTable[next.value & Mask(kCodeLengthRootBits)];  // no code is longer than the root
    if (entry.bits > next.count || next.count < 1) return Step::NeedMore;
    if (entry.value < 16) {
      lengths[have++] = static_cast<std::uint8_t>(entry.value);
      at += entry.bits;
      continue;
    }
    // Symbols 16, 17 and 18: the last length again, or zero, so many times.
    static constexpr std::array<unsigned, 3> kExtra = {2, 3, 7};
    static constexpr std::array<unsigned, 3> kBase = {3, 3, 11};
    const unsigned kindIndex = entry.value - 16U;
    if (entry.bits + kExtra[kindIndex] > next.count) return Step::NeedMore;
    const auto repeat =
        static_cast<std::size_t>(kBase[kindIndex] + ((next.value >> entry.bits) & Mask(kExtra[kindIndex])));
    if ((entry.value == 16 && have == 0) || have + repeat > total) return Refuse(Refusal::InvalidBitLengthRepeat);
    const std::uint8_t value = entry.value == 16 ? lengths[have - 1] : std::uint8_t{0};
    std::fill_n(lengths.begin() + static_cast<std::ptrdiff_t>(have), repeat, value);
    have += repeat;
    at += entry.bits + kExtra[kindIndex];
  }
  if (lengths[256] == 0) return Refuse(Refusal::MissingEndOfBlockCode);
  const auto all = std::span<const std::uint8_t>(lengths);
  switch (BuildBlockTables(all.first(literalCount), all.subspan(literalCount, distanceCount), dynamic_)) {
    case BlockCodes::Sound:
      bit = at;
      return Step::Progress;
    case BlockCodes::LiteralLengthsRefused:
      return Refuse(Refusal::InvalidLiteralLengthsSet);
    case BlockCodes::DistancesRefused:
      return Refuse(Refusal::InvalidDistancesSet);
    case BlockCodes::TooLarge:
      break;
  }
  return Refuse(Refusal::CannotTell);  // a table beyond its bound, which the bound says never happens
}

DeflateChecker::Step DeflateChecker::CopyStored(std::span<const std::uint8_t> data, std::size_t& bit) noexcept {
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

void DeflateChecker::SkipOrdinaryUnits(std::span<const std::uint8_t> data, std::size_t& bit) noexcept {
  // Only where no distance can reach before the output's start, no unit can
  // reach the limit, and every load of 8 bytes stays inside the data.
  const std::uint64_t end = outputLimit_ - std::min(outputLimit_, kLongestOutput);
  if (produced_ < kWindowSize || produced_ >= end || data.size() < 8 || bit / 8 > data.size() - 8) return;
  const BlockTables& tables = Tables();
  const std::uint8_t* const start = data.data();
  const std::uint8_t* const lastLoad = start + (data.size() - 8);
  const std::uint32_t* const literals = tables.fastLiteralLengths.data();
  const std::uint16_t* const distances = tables.fastDistances.data();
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
  static_assert(kLongestUnit <= 56 && kLongestUnit + kLiteralLengthRootBits <= 64);
  std::uint32_t entry = literals[buffer & Mask(kLiteralLengthRootBits)];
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
    entry = literals[buffer & Mask(kLiteralLengthRootBits)];
  }
  produced_ = produced;
  bit = static_cast<std::size_t>(next - start) * 8 - count;
}

DeflateChecker::Step DeflateChecker::DecodeSymbols(std::span<const std::uint8_t> data, std::size_t& bit) noexcept {
  while (true) {
    SkipOrdinaryUnits(data, bit);
    const Step step = DecodeUnit(data, bit);
    if (step != Step::Progress || stage_ != Stage::Coded) return step;
  }
}

// One symbol (with its distance for a length) the careful way: a code
// missing from the set is a refusal only when all the bits it could take
// are there; a distance must not reach before the start of the output.
DeflateChecker::Step DeflateChecker::DecodeUnit(std::span<const std::uint8_t> data, std::size_t& bit) noexcept {
  const BlockTables& tables = Tables();
  const Bits next = Peek(data, bit);
  const std::uint64_t bits = next.value;
  const std::size_t available = next.count;
  const CodeEntry symbol = LookUp(tables.literalLengths, bits, kLiteralLengthRootBits);
  if (symbol.bits == 0) return Missing(available, Refusal::InvalidLiteralLengthCode);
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
  if (symbol.kind == kUnusable) return Refuse(Refusal::InvalidLiteralLengthCode);
  const unsigned lengthExtra = symbol.kind & kKindLowBits;
  const std::uint64_t length = symbol.value + ((bits >> (symbol.bits - lengthExtra)) & Mask(lengthExtra));
  const std::uint64_t rest = bits >> symbol.bits;
  const std::size_t restAvailable = available - symbol.bits;
  const CodeEntry distance = LookUp(tables.distances, rest, kDistanceRootBits);
  if (distance.bits == 0) return Missing(restAvailable, Refusal::InvalidDistanceCode);
  if (distance.bits > restAvailable) return Step::NeedMore;
  if (distance.kind == kUnusable) return Refuse(Refusal::InvalidDistanceCode);
  const unsigned distanceExtra = distance.kind & kKindLowBits;
  const std::uint64_t offset = distance.value + ((rest >> (distance.bits - distanceExtra)) & Mask(distanceExtra));
  if (offset > produced_) return Refuse(Refusal::InvalidDistanceTooFarBack);
  bit += symbol.bits + distance.bits;
  Account(length);
  return stage_ == Stage::Done ? Step::Stop : Step::Progress;
}

// A code the set does not have: zlib refuses it on its first bits, which
// this only knows to be all there once the longest code's are.
DeflateChecker::Step DeflateChecker::Missing(std::size_t available, Refusal refusal) noexcept {
  if (available < kMaxCodeBits) return Step::NeedMore;
  return Refuse(refusal);
}

}  // namespace dotsmith::inflate
