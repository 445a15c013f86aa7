/*
 * Writes deflate data bit by bit, so that tests choose the code lengths themselves. A DynamicBlock
 * is used in stream order: set the lengths, call WriteHeader, then add symbols and close with 256.
 * CodesOf turns the same lengths into codes for the header and the data.
 */
#include "tests/support/deflate_writer.h"

#include <algorithm>

namespace testing_support {

// Lowest bit first, as deflate stores plain numbers; Huffman codes go through PutCode, highest bit
// first. The value 6 in 3 bits leaves here as 0, 1, 1 and there as 1, 1, 0.
void BitWriter::Put(std::uint32_t value, unsigned count) {
  for (unsigned i = 0; i < count; ++i) PutBit((value >> i) & 1U);
}

void BitWriter::PutCode(std::uint32_t code, unsigned length) {
  for (unsigned i = length; i-- > 0;) PutBit((code >> i) & 1U);
}

Bytes BitWriter::Stream() const {
  // Only the two zlib header bytes are added; no Adler-32 follows the data.
  Bytes stream(2 + bytes_.size());
  stream[0] = 0x78;
  stream[1] = 0x9C;
  std::copy(bytes_.begin(), bytes_.end(), stream.begin() + 2);
  return stream;
}

void BitWriter::PutBit(unsigned bit) {
  if (used_ % 8 == 0) bytes_.push_back(0);
  bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (bit << (used_ % 8)));
  ++used_;
}

// Canonical codes: shorter ones first, equal lengths in symbol order. Lengths {1, 2, 2} give 0, 10
// and 11 in binary. Lengths must not exceed 15.
std::vector<std::uint32_t> CodesOf(const std::vector<unsigned>& lengths) {
  std::vector<unsigned> count(16);
  for (const unsigned length : lengths) ++count[length];
  // Unused symbols must not shift the first code.
  count[0] = 0;
  std::vector<std::uint32_t> next(17);
  for (unsigned length = 1; length <= 15; ++length) next[length + 1] = (next[length] + count[length]) << 1U;
  std::vector<std::uint32_t> codes(lengths.size());
  for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol)
    if (lengths[symbol] != 0) codes[symbol] = next[lengths[symbol]]++;
  return codes;
}

DynamicBlock::DynamicBlock() {
  // Sixteen codes of 4 bits are a complete code, enough to send each length from 0 to 15 without
  // repeat symbols.
  for (unsigned symbol = 0; symbol < 16; ++symbol) codeLengthCode[symbol] = 4;
}

void WriteDynamicHeader(BitWriter& bits, bool final, std::size_t literalCount, std::size_t distanceCount,
                        const std::vector<unsigned>& codeLengthCode, const std::vector<LengthSymbol>& symbols) {
  static constexpr unsigned kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  static constexpr unsigned kRepeatExtra[3] = {2, 3, 7};
  bits.Put(final ? 1 : 0, 1);
  bits.Put(2, 2);
  // Needs at least 257 literal lengths and one distance length, or the subtractions wrap.
  bits.Put(static_cast<std::uint32_t>(literalCount - 257), 5);
  bits.Put(static_cast<std::uint32_t>(distanceCount - 1), 5);
  // Stands for 15 + 4 = 19 code lengths, the whole of kOrder.
  bits.Put(15, 4);
  for (const unsigned symbol : kOrder) bits.Put(codeLengthCode[symbol], 3);
  const auto codes = CodesOf(codeLengthCode);
  for (const LengthSymbol& length : symbols) {
    bits.PutCode(codes[length.symbol], codeLengthCode[length.symbol]);
    if (length.symbol >= 16) bits.Put(length.extra, kRepeatExtra[length.symbol - 16]);
  }
}

void DynamicBlock::WriteHeader() {
  std::vector<LengthSymbol> symbols;
  for (const auto* lengths : {&literal, &distance})
    for (const unsigned length : *lengths) symbols.push_back({length});
  WriteDynamicHeader(bits, final, literal.size(), distance.size(), codeLengthCode, symbols);
}

void DynamicBlock::Literal(unsigned symbol) {
  bits.PutCode(CodesOf(literal)[symbol], literal[symbol]);
}

// Writes no extra bits, so it suits only symbols that have none, such as length 285 and distances
// 0 to 3.
void DynamicBlock::Copy(unsigned lengthSymbol, unsigned distanceSymbol) {
  Literal(lengthSymbol);
  bits.PutCode(CodesOf(distance)[distanceSymbol], distance[distanceSymbol]);
}

Bytes ZerosWithIncompleteDistanceCode(std::size_t size) {
  DynamicBlock block;
  block.literal[0] = 1;  // zero, the end and length 258: a complete code
  block.literal[256] = 2;
  block.literal[285] = 2;
  // Two codes of 2 bits use half the code space, which leaves the distance code incomplete.
  block.distance = {2, 2};
  block.WriteHeader();
  const auto literalCodes = CodesOf(block.literal);
  const auto distanceCodes = CodesOf(block.distance);
  // The first zero is a literal because a copy at distance 1 needs a byte before it. A size of 600
  // takes that one, two copies of 258 and 83 more literals.
  std::size_t written = 1;
  block.Literal(0);
  for (; written + 258 <= size; written += 258) {
    block.bits.PutCode(literalCodes[285], 2);
    block.bits.PutCode(distanceCodes[0], 2);
  }
  for (; written < size; ++written) block.bits.PutCode(literalCodes[0], 1);
  block.Literal(256);
  return block.bits.Stream();
}

}  // namespace testing_support
