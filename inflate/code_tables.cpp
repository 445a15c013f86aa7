/*
 * Turns the code lengths of a deflate block into tables looked up by the stream's next bits, and
 * tells sets that cannot be used from sound ones. BuildTable checks a set and fills a root table
 * with subtables behind it; BuildBlock runs it for the literal/length codes, then for the distance
 * codes, and derives the fast tables once both are sound. The caller owns the tables, and their
 * contents count only where the result is Sound. The builders are constexpr, so the fixed code's
 * tables come from the same code at compile time.
 */
#include "inflate/code_tables.h"

#include <algorithm>
#include <bit>

namespace dotsmith::inflate {
namespace {

// Indexed by symbol - 257, together with kLengthExtra. Symbol 270 is index 13: base 23 with 2
// extra bits, so lengths 23 to 26.
constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Indexed by the distance symbol, together with kDistanceExtra. The last, 29, has base 24577 and
// 13 extra bits, and so reaches 24577 + 8191 = 32768.
constexpr std::array<std::uint16_t, 30> kDistanceBase = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                                         33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                                         1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
static_assert(kLengthBase.size() == kMaxLiteralLengthSymbols - 257 && kDistanceBase.size() == kMaxDistanceSymbols);

constexpr unsigned kMostLengthExtra = *std::max_element(kLengthExtra.begin(), kLengthExtra.end());
constexpr unsigned kMostDistanceExtra = *std::max_element(kDistanceExtra.begin(), kDistanceExtra.end());
constexpr unsigned kLongestLength = 258;
// The fields of the entries hold what they are given.
static_assert(kMostDistanceExtra <= kKindLowBits && kMaxCodeBits - kDistanceRootBits <= kKindLowBits,
              "an entry's low kind bits: extra bits, or a subtable's bits");
static_assert(kMaxCodeBits + kMostDistanceExtra <= 0xFF, "an entry's bits: a code with its extra bits");
static_assert(kLiteralLengthTableSize <= 0xFFFF && kDistanceTableSize <= 0xFFFF,
              "an entry's value: a subtable's start");
static_assert(kLiteralLengthRootBits + kMostDistanceExtra <= 0xFF,
              "a fast entry's bits: the root's, then a distance's extra bits");
static_assert(kLiteralLengthRootBits <= 0xFF, "a fast entry's extra shift: within the root's bits");
static_assert((1U << kMostLengthExtra) - 1 <= 0x1F, "a fast entry's mask of five bits");
// The flags must stay below the output count, or a flag would change the number of bytes an entry
// stands for.
static_assert(kFastCareful < (1U << kFastOutputShift) && kLongestLength < (1U << (32U - kFastOutputShift)),
              "a fast entry's output above its flags");
static_assert(kFastDistanceBits + kMostDistanceExtra <= 0xFF && kFastDistanceBits < (1U << 7U),
              "a fast distance's bits and code length");

// `bits` must be below 64, as a shift by the full width is undefined; 0 gives an empty mask.
constexpr std::uint64_t Mask(unsigned bits) noexcept {
  return (std::uint64_t{1} << bits) - 1;
}

// What a symbol stands for, apart from the length of its code: `bits` stays 0 here and BuildTable
// sets it. Symbol 270 becomes value 23 and kind kWithExtra | 2.
constexpr CodeEntry Meaning(CodeKind kind, std::size_t symbol) noexcept {
  if (kind == CodeKind::CodeLengths) return {static_cast<std::uint16_t>(symbol), 0, kPlain};
  if (kind == CodeKind::Distances) {
    // Symbols 30 and 31 may be given codes, and the fixed code does so, but they have no distance;
    // the entry marks them, so the set itself still passes.
    if (symbol >= kDistanceBase.size()) return {0, 0, kUnusable};
    return {kDistanceBase[symbol], 0, static_cast<std::uint8_t>(kWithExtra | kDistanceExtra[symbol])};
  }
  if (symbol < 256) return {static_cast<std::uint16_t>(symbol), 0, kPlain};
  if (symbol == 256) return {0, 0, kEndOfBlock};
  if (symbol - 257 >= kLengthBase.size()) return {0, 0, kUnusable};
  return {kLengthBase[symbol - 257], 0, static_cast<std::uint8_t>(kWithExtra | kLengthExtra[symbol - 257])};
}

// The bit order of each byte turned round: deflate sends codes from their
// highest bit on, and the tables are indexed from the stream's first bit.
constexpr std::array<std::uint8_t, 256> kByteReversed = [] {
  std::array<std::uint8_t, 256> reversed{};
  for (unsigned byte = 0; byte < 256; ++byte)
    for (unsigned i = 0; i < 8; ++i) reversed[byte] |= static_cast<std::uint8_t>(((byte >> i) & 1U) << (7U - i));
  return reversed;
}();

// Turns round the lowest 16 bits, then drops the surplus: code 110 of 3 bits becomes 0x6000, and
// shifted down by 13 it is 011. `length` must not exceed 16.
constexpr unsigned Reversed(unsigned code, unsigned length) noexcept {
  const unsigned sixteen = (unsigned{kByteReversed[code & 0xFFU]} << 8U) | kByteReversed[(code >> 8U) & 0xFFU];
  return sixteen >> (16U - length);
}

// How many codes there are of each length, 0 to kMaxCodeBits; the last
// counts those longer, which no code may be.
constexpr std::array<unsigned, kMaxCodeBits + 2> CountsOf(std::span<const std::uint8_t> lengths) noexcept {
  std::array<unsigned, kMaxCodeBits + 2> count{};
  // Lengths beyond the maximum share the last slot, which keeps the index inside the array and
  // lets BuildTable reject them with one test.
  for (const std::uint8_t length : lengths) ++count[std::min<unsigned>(length, kMaxCodeBits + 1)];
  return count;
}

// The first code of each length, in the canonical order.
constexpr std::array<unsigned, kMaxCodeBits + 2> FirstCodes(
    const std::array<unsigned, kMaxCodeBits + 2>& count) noexcept {
  // Slot 0, the symbols without a code, is left out of the sums. Lengths {1, 2, 2} give first
  // codes 0 for one bit and (0 + 1) << 1 = 2 for two, so the codes are 0, 10 and 11. The loop also
  // writes the slot after the longest length, hence the array's size.
  std::array<unsigned, kMaxCodeBits + 2> next{};
  for (unsigned length = 1; length <= kMaxCodeBits; ++length) next[length + 1] = (next[length] + count[length]) << 1U;
  return next;
}

// Every `step`th entry from `first` up to `end` becomes `entry`; as one word,
// which the compiler then stores at once.
constexpr void Fill(std::span<CodeEntry> table, std::size_t first, std::size_t end, std::size_t step,
                    CodeEntry entry) noexcept {
  // The caller keeps `end` within the table and `step` above 0.
  const auto word = std::bit_cast<std::uint32_t>(entry);
  for (std::size_t i = first; i < end; i += step) table[i] = std::bit_cast<CodeEntry>(word);
}

// Each root entry that codes longer than the root share leads to a subtable
// wide enough for the longest of them, placed after the root and the
// subtables before it; false where they would not fit.
constexpr bool AddSubtables(std::span<const std::uint8_t> lengths, unsigned rootBits,
                            std::array<unsigned, kMaxCodeBits + 2> code, std::span<CodeEntry> table,
                            std::size_t& used) noexcept {
  // Zero means that no longer code has this prefix. The array holds as many entries as the widest
  // root, which is why BuildTable turns down a wider one.
  std::array<std::uint8_t, std::size_t{1} << kLiteralLengthRootBits> subBits{};  // the widest root
  for (const std::uint8_t length : lengths) {
    if (length <= rootBits) {
      if (length != 0) ++code[length];
      continue;
    }
    // The low root bits of the reversed code are the ones the stream delivers first. With a root
    // of 2 bits, code 1100 reverses to 0011: prefix 3, with 2 bits left for the subtable.
    const unsigned prefix = Reversed(code[length]++, length) & static_cast<unsigned>(Mask(rootBits));
    subBits[prefix] = std::max<std::uint8_t>(subBits[prefix], static_cast<std::uint8_t>(length - rootBits));
  }
  for (std::size_t prefix = 0; prefix < (std::size_t{1} << rootBits); ++prefix) {
    if (subBits[prefix] == 0) continue;
    const std::size_t size = std::size_t{1} << subBits[prefix];
    // `used` starts at the root's size, which BuildTable has checked against the table, and grows
    // only after this test, so the subtraction cannot wrap.
    if (size > table.size() - used) return false;
    table[prefix] = {static_cast<std::uint16_t>(used), 0, static_cast<std::uint8_t>(kLink | subBits[prefix])};
    used += size;
  }
  return true;
}

// Works in the order of the checks: lengths and room, then whether the set is oversubscribed,
// empty or incomplete, and only then writes codes. The size returned counts the root and its
// subtables, and is 0 where the set is not Sound.
constexpr BuiltTable BuildTable(std::span<const std::uint8_t> lengths, unsigned rootBits, CodeKind kind,
                                std::span<CodeEntry> table) noexcept {
  const std::array<unsigned, kMaxCodeBits + 2> count = CountsOf(lengths);
  const std::size_t root = std::size_t{1} << rootBits;
  if (count[kMaxCodeBits + 1] != 0 || rootBits > kLiteralLengthRootBits || root > table.size())
    return {CodeSet::TooLarge, 0};
  unsigned longest = 0;
  for (unsigned length = 1; length <= kMaxCodeBits; ++length)
    if (count[length] != 0) longest = length;
  // The codes still free at each length. Lengths {1, 2, 2} leave 1, then 0: complete. Three codes
  // of one bit give 2 - 3 = -1: more codes than there are bit patterns.
  int left = 1;
  for (unsigned length = 1; length <= kMaxCodeBits; ++length) {
    left = left * 2 - static_cast<int>(count[length]);
    if (left < 0) return {CodeSet::Refused, 0};
  }
  // zlib takes a set without any code; read with it, every code-length is 0
  // and takes one bit, and every literal/length or distance is missing.
  if (longest == 0) {
    Fill(table, 0, root, 1, kind == CodeKind::CodeLengths ? CodeEntry{0, 1, kPlain} : CodeEntry{});
    return {CodeSet::Sound, root};
  }
  // An incomplete set passes only as a single code of one bit, and not for the code lengths: with
  // a longest length of 1 and something left, there is exactly one code.
  if (left > 0 && (kind == CodeKind::CodeLengths || longest != 1)) return {CodeSet::Refused, 0};
  // A complete code fills every entry; only an incomplete one leaves some missing.
  if (left > 0) Fill(table, 0, root, 1, CodeEntry{});

  const std::array<unsigned, kMaxCodeBits + 2> next = FirstCodes(count);
  std::size_t used = root;
  // The links must stand before the loop below, which finds the subtable of a long code through
  // its root entry. Short codes do not overwrite them, since no code is the prefix of another.
  if (longest > rootBits && !AddSubtables(lengths, rootBits, next, table, used)) return {CodeSet::TooLarge, 0};
  std::array<unsigned, kMaxCodeBits + 2> code = next;
  for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
    const unsigned length = lengths[symbol];
    if (length == 0) continue;
    // Codes are handed out in symbol order within each length, the same order AddSubtables went
    // through, so both arrive at the same prefixes.
    const unsigned reversed = Reversed(code[length]++, length);
    // With a code of 7 bits, symbol 270 gets 7 + 2 = 9 bits. The high bits of the kind are
    // compared first, so other kinds count the code alone.
    CodeEntry entry = Meaning(kind, symbol);
    // A length or a distance takes its extra bits with it: one step on.
    entry.bits =
        static_cast<std::uint8_t>(length + ((entry.kind & 0xF0U) == kWithExtra ? entry.kind & kKindLowBits : 0U));
    if (length <= rootBits) {
      // The bits after a short code belong to whatever follows, so the entry is repeated for each
      // value of them: a 3-bit code reversed to 011 lands at 3, 11, 19 and so on.
      Fill(table, reversed, root, std::size_t{1} << length, entry);
      continue;
    }
    // The bits beyond the root choose the place in the subtable. Where the code has 2 of them,
    // worth 1, and the subtable takes 3, the entry goes to offsets 1 and 5. Its `bits` still count
    // the whole code, root bits included.
    const CodeEntry link = table[reversed & Mask(rootBits)];
    Fill(table, link.value + (reversed >> rootBits), link.value + (std::size_t{1} << (link.kind & kKindLowBits)),
         std::size_t{1} << (length - rootBits), entry);
  }
  return {CodeSet::Sound, used};
}

// The fast path's tables for a block's codes, which the careful path has
// found sound.
constexpr void BuildFastTables(std::span<const std::uint8_t> literalLengths,
                               std::span<const std::uint8_t> distanceLengths, BlockTables& tables) noexcept {
  // Distances come first, because the literal/length entries below look them up to take a distance
  // along.
  auto& fastDistances = tables.fastDistances;
  // Whatever is not overwritten, such as missing, unusable or too long codes, stays with the
  // careful path.
  std::fill(fastDistances.begin(), fastDistances.end(), kFastDistanceCareful);
  std::array<unsigned, kMaxCodeBits + 2> code = FirstCodes(CountsOf(distanceLengths));
  for (std::size_t symbol = 0; symbol < distanceLengths.size(); ++symbol) {
    const unsigned length = distanceLengths[symbol];
    if (length == 0) continue;
    const unsigned reversed = Reversed(code[length]++, length);
    if (length > kFastDistanceBits || symbol >= kDistanceBase.size()) continue;
    // Holds the bits to pass over and the length of the code alone, but not the distance: symbol 4
    // with a 3-bit code gives 4 and 3.
    const auto entry =
        static_cast<std::uint16_t>((length + kDistanceExtra[symbol]) | (length << kFastDistanceCodeShift));
    for (std::size_t i = reversed; i < fastDistances.size(); i += std::size_t{1} << length) fastDistances[i] = entry;
  }
  auto& fastLiteralLengths = tables.fastLiteralLengths;
  std::fill(fastLiteralLengths.begin(), fastLiteralLengths.end(), kFastCareful);
  code = FirstCodes(CountsOf(literalLengths));
  for (std::size_t symbol = 0; symbol < literalLengths.size(); ++symbol) {
    const unsigned length = literalLengths[symbol];
    if (length == 0) continue;
    // The code is taken before the symbol may be skipped; otherwise the end of the block would
    // leave its code to the next symbol of the same length.
    const unsigned reversed = Reversed(code[length]++, length);
    const std::size_t step = std::size_t{1} << length;
    if (length > kLiteralLengthRootBits) continue;
    if (symbol < 256) {
      // One byte of output and the bits it takes; the byte's value is not kept.
      const std::uint32_t literal = length | (1U << kFastOutputShift);
      for (std::size_t i = reversed; i < fastLiteralLengths.size(); i += step) fastLiteralLengths[i] = literal;
      continue;
    }
    if (symbol == 256 || symbol - 257 >= kLengthBase.size()) continue;  // the end of the block, or unusable
    const unsigned extra = kLengthExtra[symbol - 257];
    const unsigned bits = length + extra;
    // For symbol 270 with a 7-bit code: 9 bits in all, the extra bits found after a shift by 7
    // under mask 3, and 23 as the base output. kFastDistance says that the distance is still to be
    // read.
    const std::uint32_t alone = bits | (length << kFastExtraShift) |
                                (static_cast<unsigned>(Mask(extra)) << kFastMaskShift) | kFastDistance |
                                (unsigned{kLengthBase[symbol - 257]} << kFastOutputShift);
    for (std::size_t i = reversed; i < fastLiteralLengths.size(); i += step) {
      // Where the distance's code is whole among the root's bits left after the length's, it comes along.
      const std::uint16_t distance = fastDistances[(i >> bits) & Mask(kFastDistanceBits)];
      // The index has no stream bits beyond the root, so a distance code reaching past it would be
      // looked up with zeros in their place. The distance's extra bits may lie outside, as they
      // are counted and not read.
      const bool whole = (distance & kFastDistanceCareful) == 0 &&
                         bits + (distance >> kFastDistanceCodeShift) <= kLiteralLengthRootBits;
      // Clears the old bit count and the distance flag, then puts in the sum: 9 bits for the
      // length and 4 for the distance make 13. The length's own shift, mask and base stay.
      fastLiteralLengths[i] = whole ? (alone & ~(0xFFU | kFastDistance)) | (bits + (distance & 0xFFU)) : alone;
    }
  }
}

// Literal/length codes are judged first, so where both sets are bad the result names that one. A
// failure may leave `tables` partly written.
constexpr BlockCodes BuildBlock(std::span<const std::uint8_t> literalLengths,
                                std::span<const std::uint8_t> distanceLengths, BlockTables& tables) noexcept {
  const BuiltTable literals =
      BuildTable(literalLengths, kLiteralLengthRootBits, CodeKind::LiteralLengths, tables.literalLengths);
  if (literals.set != CodeSet::Sound)
    return literals.set == CodeSet::Refused ? BlockCodes::LiteralLengthsRefused : BlockCodes::TooLarge;
  const BuiltTable distances = BuildTable(distanceLengths, kDistanceRootBits, CodeKind::Distances, tables.distances);
  if (distances.set != CodeSet::Sound)
    return distances.set == CodeSet::Refused ? BlockCodes::DistancesRefused : BlockCodes::TooLarge;
  // BuildFastTables makes no checks of its own, so it runs after both sets have passed.
  BuildFastTables(literalLengths, distanceLengths, tables);
  return BlockCodes::Sound;
}

// The fixed code: literals 0-143 of 8 bits, 144-255 of 9, the end and
// lengths 256-279 of 7, 280-287 of 8 (286 and 287 unusable); 32 distances
// of 5 bits (30 and 31 unusable).
struct FixedTables {
  BlockTables tables;
  BlockCodes codes;
};

constexpr FixedTables MakeFixedTables() noexcept {
  // All 288 and 32 symbols get lengths, though some are unusable, because the codes are complete
  // only with them: 30 distances of 5 bits would leave 32 - 30 = 2 codes free, and BuildTable
  // would refuse the set.
  std::array<std::uint8_t, 288> literalLengths{};
  std::fill(literalLengths.begin(), literalLengths.begin() + 144, std::uint8_t{8});
  std::fill(literalLengths.begin() + 144, literalLengths.begin() + 256, std::uint8_t{9});
  std::fill(literalLengths.begin() + 256, literalLengths.begin() + 280, std::uint8_t{7});
  std::fill(literalLengths.begin() + 280, literalLengths.end(), std::uint8_t{8});
  std::array<std::uint8_t, 32> distanceLengths{};
  distanceLengths.fill(5);
  FixedTables fixed{};
  fixed.codes = BuildBlock(literalLengths, distanceLengths, fixed.tables);
  return fixed;
}

constexpr FixedTables kFixed = MakeFixedTables();
// Stops the build if the fixed code fails its own checks, so nobody has to test for that at run
// time.
static_assert(kFixed.codes == BlockCodes::Sound);

}  // namespace

BuiltTable BuildCodeTable(std::span<const std::uint8_t> lengths, unsigned rootBits, CodeKind kind,
                          std::span<CodeEntry> table) noexcept {
  return BuildTable(lengths, rootBits, kind, table);
}

BlockCodes BuildBlockTables(std::span<const std::uint8_t> literalLengths, std::span<const std::uint8_t> distanceLengths,
                            BlockTables& tables) noexcept {
  return BuildBlock(literalLengths, distanceLengths, tables);
}

// Initialised at compile time, so it can be used during the start-up of other static objects too.
constinit const BlockTables kFixedBlockTables = kFixed.tables;

}  // namespace dotsmith::inflate
