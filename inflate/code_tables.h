// The deflate checker's decoding tables: each block's prefix codes built
// from their code lengths and judged as zlib judges them, in tables of a
// fixed size; the fixed code's built once, when the program is compiled.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace dotsmith::inflate {

inline constexpr unsigned kMaxCodeBits = 15;                  // of a literal/length or distance code
inline constexpr unsigned kMaxCodeLengthBits = 7;             // of a code-length code: three bits give its lengths
inline constexpr std::size_t kMaxLiteralLengthSymbols = 286;  // zlib refuses a block header with more
inline constexpr std::size_t kMaxDistanceSymbols = 30;
inline constexpr std::size_t kCodeLengthSymbols = 19;

// Roots: how many of the next bits one look-up takes. A code longer than
// its root continues in a subtable that its first root bits lead to. The
// literal/length root takes nearly every code of a real stream at once; the
// code-length root every code-length code, which has no subtables.
inline constexpr unsigned kLiteralLengthRootBits = 11;
inline constexpr unsigned kDistanceRootBits = 8;
inline constexpr unsigned kCodeLengthRootBits = kMaxCodeLengthBits;

// The most entries a table takes, root and subtables, over every code that
// zlib accepts. zlib accepts complete codes, and incomplete ones only of a
// single one-bit code (or none), which have no subtables; so the bound is
// the largest table of a complete code of at most n symbols and 15 bits.
// In a canonical code the codes of each length follow those of the lengths
// below, so at each depth the leaves come first and the nodes leading on
// are the last ones. Let N_d be the nodes at depth d (N_1 = 2, N_{d+1} = 2
// (N_d - count_d)). The nodes at depth d > root are the last N_d and so lie
// under the last A_d = ceil(N_d / 2^(d - root)) root entries; a root entry
// whose deepest code has length D leads to a subtable of 2^(D - root)
// entries. The size is 2^root + sum over d > root of (A_d - A_{d+1}) 2^(d -
// root), a function of the counts alone; the bound is its maximum over
// every complete set of counts of at most n codes, searched depth by depth
// over (N_d, codes left). deflate_checker_test makes that search (which
// gives zlib's documented 852 and 592 for its roots of 9 and 6 bits) and
// builds the worst code it finds with BuildCodeTable: 2340 entries for 286
// symbols and an 11-bit root, 400 for 30 and an 8-bit one. A code-length
// code is never longer than its root: 2^7 entries.
inline constexpr std::size_t kLiteralLengthTableSize = 2340;
inline constexpr std::size_t kDistanceTableSize = 400;
inline constexpr std::size_t kCodeLengthTableSize = std::size_t{1} << kCodeLengthRootBits;

// One entry of a decoding table: what a code means and how many bits it
// takes; aligned as the one word it is stored as.
struct alignas(4) CodeEntry {
  std::uint16_t value = 0;  // literal byte, code length, base length or distance, or a subtable's start
  std::uint8_t bits = 0;    // code length with the extra bits; 0 marks a code the set does not have
  std::uint8_t kind = 0;    // one of the kinds below
};

// Entry kinds: a literal (or a code length), a length or a distance with its
// count of extra bits in the low four, the end of the block, a symbol that
// no stream may use, and a root entry leading to a subtable of (low bits)
// bits.
inline constexpr std::uint8_t kPlain = 0x00;
inline constexpr std::uint8_t kWithExtra = 0x10;
inline constexpr std::uint8_t kEndOfBlock = 0x20;
inline constexpr std::uint8_t kUnusable = 0x30;
inline constexpr std::uint8_t kLink = 0x80;
inline constexpr std::uint8_t kKindLowBits = 0x0F;

// The fast path's literal/length entries, one for each value of the root's
// bits: what one unit does to the output and how many bits it takes. A
// literal makes one byte; a length takes its extra bits, and where its
// distance's code is among the root's bits too, the distance with its extra
// bits as well. Anything else (a code longer than the root, the end of the
// block, a symbol no stream may use, a missing code) is left to the careful
// path, one symbol at a time.
//   bits 0-7    bits the unit takes
//   bits 8-15   where the length's extra bits begin
//   bits 16-20  the extra bits' mask
//   bit 21      a distance follows, to be looked up in the fast distances
//   bit 22      left to the careful path
//   bits 23-31  the output: 1 for a literal, or the length's base
inline constexpr unsigned kFastExtraShift = 8;
inline constexpr unsigned kFastMaskShift = 16;
inline constexpr std::uint32_t kFastDistance = 1U << 21U;
inline constexpr std::uint32_t kFastCareful = 1U << 22U;
inline constexpr unsigned kFastOutputShift = 23;
// The fast distances, one for each value of their bits, of codes of up to
// that many bits:
//   bits 0-7   bits the distance takes with its extra bits
//   bits 8-14  its code's length
//   bit 15     left to the careful path (longer, missing or unusable)
inline constexpr unsigned kFastDistanceBits = 10;
inline constexpr unsigned kFastDistanceCodeShift = 8;
inline constexpr std::uint16_t kFastDistanceCareful = 0x8000;

// A block's codes: the careful tables, which have every code, and the fast
// path's, which only the careful path's soundness makes safe to use.
struct BlockTables {
  std::array<CodeEntry, kLiteralLengthTableSize> literalLengths{};
  std::array<CodeEntry, kDistanceTableSize> distances{};
  std::array<std::uint32_t, std::size_t{1} << kLiteralLengthRootBits> fastLiteralLengths{};
  std::array<std::uint16_t, std::size_t{1} << kFastDistanceBits> fastDistances{};
};

enum class CodeKind { CodeLengths, LiteralLengths, Distances };

// What building one code's table found.
enum class CodeSet {
  Sound,    // zlib accepts the code lengths; the table is built
  Refused,  // zlib refuses them: over-subscribed, or incomplete (but for a single one-bit code)
  TooLarge  // beyond what the table can hold: a length over 15 bits, a root wider than 11
            // bits, or subtables outgrowing the size (which the bound above says never happens)
};

struct BuiltTable {
  CodeSet set;
  std::size_t entries;  // used, root and subtables, when sound
};

// The decoding table of a canonical code from its code lengths, into `table`.
BuiltTable BuildCodeTable(std::span<const std::uint8_t> lengths, unsigned rootBits, CodeKind kind,
                          std::span<CodeEntry> table) noexcept;

// Which of a dynamic block's two codes zlib refuses, if any.
enum class BlockCodes { Sound, LiteralLengthsRefused, DistancesRefused, TooLarge };

// A dynamic block's tables, careful and fast, from its code lengths.
BlockCodes BuildBlockTables(std::span<const std::uint8_t> literalLengths, std::span<const std::uint8_t> distanceLengths,
                            BlockTables& tables) noexcept;

// The fixed code's tables, made when the program is compiled.
extern const BlockTables kFixedBlockTables;

// The entry that `bits` begin with; bits == 0 when the code set has none.
[[gnu::always_inline]] inline CodeEntry LookUp(std::span<const CodeEntry> table, std::uint64_t bits,
                                               unsigned rootBits) noexcept {
  const CodeEntry root = table[bits & ((std::uint64_t{1} << rootBits) - 1)];
  if ((root.kind & kLink) == 0) return root;
  return table[root.value + ((bits >> rootBits) & ((std::uint64_t{1} << (root.kind & kKindLowBits)) - 1))];
}

}  // namespace dotsmith::inflate
