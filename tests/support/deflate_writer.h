// Writes deflate streams bit by bit, for streams no compressor makes: codes
// that zlib refuses, distances before the start, symbols no stream may use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/support/png_builder.h"

namespace testing_support {

// Deflate's bit order: fields from the least significant bit, Huffman codes
// from their most significant bit.
class BitWriter {
public:
  void Put(std::uint32_t value, unsigned count);
  void PutCode(std::uint32_t code, unsigned length);
  // The stream after a zlib header of a 32 KiB window.
  [[nodiscard]] Bytes Stream() const;

private:
  void PutBit(unsigned bit);
  Bytes bytes_;
  std::size_t used_ = 0;
};

// Canonical codes from code lengths.
std::vector<std::uint32_t> CodesOf(const std::vector<unsigned>& lengths);

// One code-length symbol of a dynamic block's header: a length 0..15, or
// a repeat 16..18 with its extra bits' value.
struct LengthSymbol {
  unsigned symbol;
  unsigned extra = 0;
};

// A dynamic block's header: its counts, its code-length code (all 19
// lengths), then the given symbols through that code.
void WriteDynamicHeader(BitWriter& bits, bool final, std::size_t literalCount, std::size_t distanceCount,
                        const std::vector<unsigned>& codeLengthCode, const std::vector<LengthSymbol>& symbols);

// One dynamic block, final unless told, whose header writes every code
// length with the code-length code (lengths 0..14 only, no repeats); by
// default 16 codes of four bits for the lengths 0..15. Headers written one
// after the other, each with the codes as they are then, make a stream of
// several blocks.
struct DynamicBlock {
  bool final = true;
  std::vector<unsigned> literal = std::vector<unsigned>(286);
  std::vector<unsigned> distance = std::vector<unsigned>(1);
  std::vector<unsigned> codeLengthCode = std::vector<unsigned>(19);
  BitWriter bits;

  DynamicBlock();
  void WriteHeader();
  void Literal(unsigned symbol);
  // A length symbol (257..264: lengths 3..10; 285: 258) and a distance
  // symbol without extra bits (0..3: distances 1..4).
  void Copy(unsigned lengthSymbol, unsigned distanceSymbol);
};

// `size` zero bytes in one block whose distance code is incomplete (two
// codes of two bits), which zlib refuses and a lenient decompressor takes.
Bytes ZerosWithIncompleteDistanceCode(std::size_t size);

}  // namespace testing_support
