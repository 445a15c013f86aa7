#include "png/stream/crc32.h"

#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace dotsmith::png {
namespace {

using Table = std::array<std::array<std::uint32_t, 256>, 8>;

// Slicing-by-8 tables: eight bytes a step instead of one.
constexpr Table MakeTables() {
  Table tables{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
    tables[0][n] = c;
  }
  for (std::uint32_t n = 0; n < 256; ++n) {
    for (std::size_t t = 1; t < 8; ++t) {
      const std::uint32_t previous = tables[t - 1][n];
      tables[t][n] = (previous >> 8) ^ tables[0][previous & 0xFFU];
    }
  }
  return tables;
}

constexpr Table kTables = MakeTables();

// The register form of the CRC (inverted), continued over `bytes` with the tables.
std::uint32_t SliceBy8(std::uint32_t c, std::span<const std::uint8_t> bytes) noexcept {
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    const std::uint32_t low = c ^ (std::uint32_t{bytes[i]} | std::uint32_t{bytes[i + 1]} << 8 |
                                   std::uint32_t{bytes[i + 2]} << 16 | std::uint32_t{bytes[i + 3]} << 24);
    c = kTables[7][low & 0xFFU] ^ kTables[6][(low >> 8) & 0xFFU] ^ kTables[5][(low >> 16) & 0xFFU] ^
        kTables[4][low >> 24] ^ kTables[3][bytes[i + 4]] ^ kTables[2][bytes[i + 5]] ^ kTables[1][bytes[i + 6]] ^
        kTables[0][bytes[i + 7]];
  }
  for (; i < bytes.size(); ++i) c = kTables[0][(c ^ bytes[i]) & 0xFFU] ^ (c >> 8);
  return c;
}

#if defined(__x86_64__)
// Moves 128 bits of remainder forward by the distance `constants` stand for.
__attribute__((target("pclmul"))) __m128i Fold(__m128i x, __m128i constants) noexcept {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, constants, 0x00), _mm_clmulepi64_si128(x, constants, 0x11));
}

// Carry-less multiplication folds 64 bytes a step, four times the tables'
// speed; the constants are x^n mod P for the fold distances, then a Barrett
// reduction to 32 bits. Takes the register form; `bytes` holds at least 64.
__attribute__((target("pclmul"))) std::uint32_t FoldWithClmul(std::uint32_t c,
                                                              std::span<const std::uint8_t> bytes) noexcept {
  const auto load = [&bytes](std::size_t at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at));
  };
  const __m128i by64 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  const __m128i by16 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);

  __m128i x1 = _mm_xor_si128(load(0), _mm_cvtsi32_si128(static_cast<int>(c)));
  __m128i x2 = load(16);
  __m128i x3 = load(32);
  __m128i x4 = load(48);
  std::size_t at = 64;
  for (; at + 64 <= bytes.size(); at += 64) {
    x1 = _mm_xor_si128(Fold(x1, by64), load(at));
    x2 = _mm_xor_si128(Fold(x2, by64), load(at + 16));
    x3 = _mm_xor_si128(Fold(x3, by64), load(at + 32));
    x4 = _mm_xor_si128(Fold(x4, by64), load(at + 48));
  }
  x1 = _mm_xor_si128(Fold(x1, by16), x2);
  x1 = _mm_xor_si128(Fold(x1, by16), x3);
  x1 = _mm_xor_si128(Fold(x1, by16), x4);
  for (; at + 16 <= bytes.size(); at += 16) x1 = _mm_xor_si128(Fold(x1, by16), load(at));

  // 128 bits to 64, then to 32.
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, by16, 0x10), _mm_srli_si128(x1, 8));
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), _mm_set_epi64x(0, 0x163cd6124), 0x00),
                     _mm_srli_si128(x1, 4));
  // Barrett reduction by P (low) with its reciprocal u (high).
  const __m128i polynomial = _mm_set_epi64x(0x1f7011641, 0x1db710641);
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), polynomial, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), polynomial, 0x00);
  x1 = _mm_xor_si128(x1, t);
  const auto crc = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x1, 4)));
  return SliceBy8(crc, bytes.subspan(at));
}

#endif

}  // namespace

std::uint32_t UpdateCrc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) noexcept {
#if defined(__x86_64__)
  if (bytes.size() >= 64 && __builtin_cpu_supports("pclmul")) return ~FoldWithClmul(~crc, bytes);
#endif
  return ~SliceBy8(~crc, bytes);
}

}  // namespace dotsmith::png
