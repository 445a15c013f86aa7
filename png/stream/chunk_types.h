// Chunk types as big-endian 32-bit numbers, and byte helpers.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace dotsmith::png {

// Packs four letters, first one highest, so that a type compares equal to the number BigEndian32
// reads from a file: "IDAT" gives 0x49444154. The array of 5 counts the terminating zero, which is
// left out.
constexpr std::uint32_t ChunkType(const char (&name)[5]) {
  return std::uint32_t{static_cast<unsigned char>(name[0])} << 24 |
         std::uint32_t{static_cast<unsigned char>(name[1])} << 16 |
         std::uint32_t{static_cast<unsigned char>(name[2])} << 8 | std::uint32_t{static_cast<unsigned char>(name[3])};
}

inline constexpr std::uint32_t kIHDR = ChunkType("IHDR");
inline constexpr std::uint32_t kPLTE = ChunkType("PLTE");
inline constexpr std::uint32_t kIDAT = ChunkType("IDAT");
inline constexpr std::uint32_t kIEND = ChunkType("IEND");
inline constexpr std::uint32_t kcHRM = ChunkType("cHRM");
inline constexpr std::uint32_t kgAMA = ChunkType("gAMA");
inline constexpr std::uint32_t ktRNS = ChunkType("tRNS");

// Needs four readable bytes. Each is widened before its shift, since a byte of 128 or more shifted
// by 24 would not fit a signed int.
inline std::uint32_t BigEndian32(const std::uint8_t* bytes) noexcept {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 |
         std::uint32_t{bytes[3]};
}

// The inverse of BigEndian32, giving the type in file order, as the check value covers it.
inline std::array<std::uint8_t, 4> TypeBytes(std::uint32_t type) noexcept {
  return {static_cast<std::uint8_t>(type >> 24), static_cast<std::uint8_t>(type >> 16),
          static_cast<std::uint8_t>(type >> 8), static_cast<std::uint8_t>(type)};
}

}  // namespace dotsmith::png
