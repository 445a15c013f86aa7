// Follows a deflate stream the way zlib judges it, without producing its
// output: every block header and every symbol, up to a given amount of
// output. A faster decompressor that is more lenient than zlib (it takes an
// incomplete Huffman code, for one) is only trusted where this found nothing
// that zlib refuses.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace dotsmith::inflate {

class DeflateChecker {
public:
  // `outputLimit`: output beyond it is never looked at, as zlib's complaints
  // about anything after the last row do not count.
  explicit DeflateChecker(std::uint64_t outputLimit);

  // The next piece of the raw deflate data (the two zlib header bytes excluded).
  void Feed(std::span<const std::uint8_t> piece);

  // zlib would refuse something that comes before the limit, or this cannot
  // tell (then zlib must judge too).
  [[nodiscard]] bool Refused() const noexcept { return stage_ == Stage::Refused; }
  // Output bytes accounted for: zlib delivers all of them without complaint.
  [[nodiscard]] std::uint64_t Vouched() const noexcept { return produced_; }

  // One entry of a decoding table: what a code means and how many bits it
  // takes; aligned as the one word it is stored as.
  struct alignas(4) Entry {
    std::uint16_t value = 0;  // literal byte, code length, base length or distance, or a subtable's start
    std::uint8_t bits = 0;    // code length; 0 marks a code the set does not have
    std::uint8_t kind = 0;    // see the kinds in the source
  };

private:
  enum class Stage { BlockStart, Stored, Coded, Done, Refused };
  enum class Step { Progress, NeedMore, Stop };

  // Bit offset within `data`; whole units (a header, one symbol with its
  // extra bits) are taken only when all their bits are there.
  Step Run(std::span<const std::uint8_t> data, std::size_t& bit);
  Step StartBlock(std::span<const std::uint8_t> data, std::size_t& bit);
  Step ReadCodeLengths(std::span<const std::uint8_t> data, std::size_t& bit);
  Step CopyStored(std::span<const std::uint8_t> data, std::size_t& bit);
  Step DecodeSymbols(std::span<const std::uint8_t> data, std::size_t& bit);
  // The fast path: literals and copies that no rule can refuse, as long as
  // they come; it leaves everything else to DecodeUnit, the careful path.
  void SkipOrdinaryUnits(std::span<const std::uint8_t> data, std::size_t& bit);
  Step DecodeUnit(std::span<const std::uint8_t> data, std::size_t& bit);
  Step Missing(std::size_t available) noexcept;
  // The fast path's tables for a block's codes, which the careful path has found sound.
  void BuildFastTables(std::span<const std::uint8_t> literalLengths, std::span<const std::uint8_t> distanceLengths);
  void Refuse() noexcept { stage_ = Stage::Refused; }
  void Account(std::uint64_t bytes) noexcept;

  std::uint64_t outputLimit_;
  std::uint64_t produced_ = 0;
  Stage stage_ = Stage::BlockStart;
  bool finalBlock_ = false;
  std::uint32_t storedLeft_ = 0;
  std::vector<Entry> lengths_;                       // literal/length table: root, then subtables
  std::vector<Entry> distances_;                     // distance table: root, then subtables
  std::vector<std::uint32_t> fastLengths_;           // the literal/length root for the fast path
  std::array<std::uint16_t, 1024> fastDistances_{};  // the distance codes of up to 10 bits, for it
  std::vector<std::uint8_t> carry_;                  // an unfinished unit's bytes, kept for the next piece
  std::size_t carryBit_ = 0;                         // where in carry_ the unit begins
};

}  // namespace dotsmith::inflate
