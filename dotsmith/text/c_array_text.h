// The generated C text: two header lines, one block of values per image
// row, 32 values to a line, and the closing line. Every line ends CR LF.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace dotsmith {

inline constexpr std::string_view kLineBreak = "\r\n";
inline constexpr std::string_view kClosingLine = "};\r\n";
inline constexpr std::size_t kValuesPerLine = 32;

// "// size: WxH" and "unsigned char NAME[N] = {", N being the number of values.
std::string SizeLine(std::uint32_t width, std::uint32_t height);
std::string DeclarationLine(std::string_view arrayName, std::uint64_t valueCount);

// Appends the block of one row: its values as "0xHH", each followed by ", ",
// except the 32nd of a line, followed by ",". The block's last line breaks
// after its values; a block whose count is a multiple of 32 (or zero) ends
// with an empty line.
void AppendRowBlock(std::span<const std::uint8_t> values, std::string& text);

// The same block formatted at the start of `text`, which must hold at least
// RowBlockCapacity(values.size()) bytes; returns the block's length. The
// capacity throws std::bad_alloc for a count whose block could not be addressed.
std::size_t RowBlockCapacity(std::size_t valueCount);
std::size_t FormatRowBlock(std::span<const std::uint8_t> values, std::span<char> text) noexcept;

}  // namespace dotsmith
