// Follows a deflate stream the way zlib judges it, without producing its
// output: every block header and every symbol, up to a given amount of
// output. A faster decompressor that is more lenient than zlib (it takes an
// incomplete Huffman code, for one) is only trusted where this found nothing
// that zlib refuses.
//
// The safety property runs one way. Vouching for n bytes means that zlib,
// fed the same stream, delivers those n bytes without error (whatever it
// says about what comes after them). Refusing says nothing certain about
// zlib: a refusal, or "cannot tell", only costs the caller a second decode
// with zlib, whose verdict is the one reported; so wherever following zlib
// exactly would be costly, this may refuse more, never less.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "inflate/code_tables.h"

namespace dotsmith::inflate {

// Why the checker stopped before the limit. Each refusal is named after
// zlib's message for it; the stream's zlib header and check value are the
// caller's, so zlib's messages about them have no reason here.
enum class Refusal : std::uint8_t {
  None,
  InvalidBlockType,                // "invalid block type": block type 3
  InvalidStoredBlockLengths,       // "invalid stored block lengths": NLEN is not LEN's complement
  TooManyLengthOrDistanceSymbols,  // "too many length or distance symbols": over 286 or 30
  InvalidCodeLengthsSet,           // "invalid code lengths set": the code-length code
  InvalidBitLengthRepeat,          // "invalid bit length repeat": nothing to repeat, or beyond the count
  MissingEndOfBlockCode,           // "invalid code -- missing end-of-block": symbol 256 has no code
  InvalidLiteralLengthsSet,        // "invalid literal/lengths set": over-subscribed or incomplete
  InvalidDistancesSet,             // "invalid distances set": over-subscribed or incomplete
  InvalidLiteralLengthCode,        // "invalid literal/length code": a code the set lacks, or 286, 287
  InvalidDistanceCode,             // "invalid distance code": a code the set lacks, or 30, 31
  InvalidDistanceTooFarBack,       // "invalid distance too far back": before the output's start
  // Not zlib's: this checker cannot follow the stream on, where zlib may
  // well go on; never met in practice (see the source for where).
  CannotTell,
};

class DeflateChecker {
public:
  // `outputLimit`: output beyond it is never looked at, as zlib's complaints
  // about anything after the last row do not count.
  explicit DeflateChecker(std::uint64_t outputLimit);

  // The next piece of the raw deflate data (the two zlib header bytes
  // excluded). Allocates nothing.
  void Feed(std::span<const std::uint8_t> piece) noexcept;

  // zlib would refuse something that comes before the limit, or this cannot
  // tell (then zlib must judge too).
  [[nodiscard]] bool Refused() const noexcept { return stage_ == Stage::Refused; }
  // Which, when Refused(); Refusal::None otherwise.
  [[nodiscard]] Refusal Reason() const noexcept { return refusal_; }
  // Output bytes accounted for: zlib delivers all of them without complaint.
  [[nodiscard]] std::uint64_t Vouched() const noexcept { return produced_; }
  // Blocks whose header has been taken.
  [[nodiscard]] std::uint64_t Blocks() const noexcept { return blocks_; }

  // The longest unit taken at once is a dynamic block's header: its
  // three-bit block header, the 14 bits of its three counts, 19 lengths of
  // the code-length code of 3 bits each, and 286 + 30 code lengths, each of
  // at most 7 bits (a repeat's code and extra bits, at most 7 + 7, give at
  // least 3 lengths), but for the last code, which may be a repeat of 14
  // bits that would give more than are left (and is refused). It may start
  // at any bit of its first byte.
  static constexpr std::size_t kLongestHeaderBits =
      3 + 14 + kCodeLengthSymbols * 3 + (kMaxLiteralLengthSymbols + kMaxDistanceSymbols) * kMaxCodeLengthBits +
      kMaxCodeLengthBits;
  static constexpr std::size_t kLongestUnitBytes = (7 + kLongestHeaderBits + 7) / 8;

private:
  enum class Stage { BlockStart, Stored, Coded, Done, Refused };
  enum class Step { Progress, NeedMore, Stop };

  // Bit offset within `data`; whole units (a header, one symbol with its
  // extra bits) are taken only when all their bits are there.
  Step Run(std::span<const std::uint8_t> data, std::size_t& bit) noexcept;
  Step StartBlock(std::span<const std::uint8_t> data, std::size_t& bit) noexcept;
  Step ReadCodeLengths(std::span<const std::uint8_t> data, std::size_t& bit) noexcept;
  Step CopyStored(std::span<const std::uint8_t> data, std::size_t& bit) noexcept;
  Step DecodeSymbols(std::span<const std::uint8_t> data, std::size_t& bit) noexcept;
  // The fast path: literals and copies that no rule can refuse, as long as
  // they come; it leaves everything else to DecodeUnit, the careful path.
  void SkipOrdinaryUnits(std::span<const std::uint8_t> data, std::size_t& bit) noexcept;
  Step DecodeUnit(std::span<const std::uint8_t> data, std::size_t& bit) noexcept;
  Step Missing(std::size_t available, Refusal refusal) noexcept;
  Step Refuse(Refusal refusal) noexcept;
  void Account(std::uint64_t bytes) noexcept;
  // The current block's codes: the fixed code's, or the last dynamic header's.
  [[nodiscard]] const BlockTables& Tables() const noexcept { return fixedCode_ ? kFixedBlockTables : dynamic_; }

  std::uint64_t outputLimit_;
  std::uint64_t produced_ = 0;
  std::uint64_t blocks_ = 0;
  Stage stage_ = Stage::BlockStart;
  Refusal refusal_ = Refusal::None;
  bool finalBlock_ = false;
  bool fixedCode_ = false;
  std::uint32_t storedLeft_ = 0;
  BlockTables dynamic_;
  // An unfinished unit's bytes, kept for the next piece, and where in them it begins.
  std::array<std::uint8_t, kLongestUnitBytes> carry_{};
  std::size_t carried_ = 0;
  std::size_t carryBit_ = 0;
};

}  // namespace dotsmith::inflate
