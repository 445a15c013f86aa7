#include "png/rows/unfilter.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dotsmith::png {
namespace {

// Paeth's predictor without branches: the comparisons become selects.
int Paeth(int left, int above, int upperLeft) noexcept {
  const int towardsAbove = above - upperLeft;
  const int towardsLeft = left - upperLeft;
  int best = std::abs(towardsAbove);  // distance of the estimate to `left`
  const int toAbove = std::abs(towardsLeft);
  const int toUpperLeft = std::abs(towardsAbove + towardsLeft);
  int predicted = left;
  if (toAbove < best) {
    best = toAbove;
    predicted = above;
  }
  return toUpperLeft < best ? upperLeft : predicted;
}

void AverageAndPaethPortable(std::uint8_t type, std::uint8_t* row, const std::uint8_t* prior, std::size_t length,
                             std::size_t pixelBytes) noexcept {
  const std::size_t lead = pixelBytes < length ? pixelBytes : length;
  if (type == 3) {
    for (std::size_t i = 0; i < lead; ++i) row[i] = static_cast<std::uint8_t>(row[i] + (prior[i] >> 1));
    for (std::size_t i = lead; i < length; ++i)
      row[i] = static_cast<std::uint8_t>(row[i] + ((row[i - pixelBytes] + prior[i]) >> 1));
  } else {
    for (std::size_t i = 0; i < lead; ++i) row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
    for (std::size_t i = lead; i < length; ++i)
      row[i] = static_cast<std::uint8_t>(row[i] + Paeth(row[i - pixelBytes], prior[i], prior[i - pixelBytes]));
  }
}

#if defined(__SSE2__)
// Average and Paeth depend on the pixel to the left, so they go a pixel at a
// time, all its bytes at once.
// Pixels of 3 and 6 bytes are put together in an integer register: narrow
// stores into memory read back as one wide load would stall the pipeline.
template <std::size_t kPixel>
__m128i LoadPixel(const std::uint8_t* p) noexcept {
  constexpr std::size_t kBeyondFour = kPixel > 4 ? kPixel - 4 : 0;
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  std::memcpy(&low, p, kPixel < 4 ? 2 : 4);
  if constexpr (kPixel == 3) high = p[2];
  if constexpr (kBeyondFour != 0) std::memcpy(&high, p + 4, kBeyondFour);
  if constexpr (kPixel == 3) return _mm_cvtsi32_si128(static_cast<int>(low | high << 16));
  return _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(low)), _mm_cvtsi32_si128(static_cast<int>(high)));
}

template <std::size_t kPixel>
void StorePixel(std::uint8_t* p, __m128i v) noexcept {
  const auto low = static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
  if constexpr (kPixel == 3) {
    const auto pair = static_cast<std::uint16_t>(low);
    std::memcpy(p, &pair, 2);
    p[2] = static_cast<std::uint8_t>(low >> 16);
    return;
  }
  std::memcpy(p, &low, 4);
  if constexpr (kPixel > 4) {
    const auto high = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(v, 4)));
    if constexpr (kPixel == 6) {
      const auto pair = static_cast<std::uint16_t>(high);
      std::memcpy(p + 4, &pair, 2);
    } else {
      std::memcpy(p + 4, &high, 4);
    }
  }
}

__m128i Select(__m128i mask, __m128i yes, __m128i no) noexcept {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

__m128i Abs16(__m128i v) noexcept {
  return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

template <std::size_t kPixel>
void Average(std::uint8_t* row, const std::uint8_t* prior, std::size_t length) noexcept {
  const __m128i one = _mm_set1_epi8(1);
  __m128i left = _mm_setzero_si128();
  for (std::size_t x = 0; x < length; x += kPixel) {
    const __m128i above = LoadPixel<kPixel>(prior + x);
    // _mm_avg_epu8 rounds up; the filter rounds down.
    const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(left, above), _mm_and_si128(_mm_xor_si128(left, above), one));
    left = _mm_add_epi8(LoadPixel<kPixel>(row + x), mean);
    StorePixel<kPixel>(row + x, left);
  }
}

template <std::size_t kPixel>
void Paeth(std::uint8_t* row, const std::uint8_t* prior, std::size_t length) noexcept {
  const __m128i zero = _mm_setzero_si128();
  __m128i left = zero;       // 16-bit lanes
  __m128i upperLeft = zero;  // 16-bit lanes
  for (std::size_t x = 0; x < length; x += kPixel) {
    const __m128i above = _mm_unpacklo_epi8(LoadPixel<kPixel>(prior + x), zero);
    const __m128i towardsAbove = _mm_sub_epi16(above, upperLeft);
    const __m128i towardsLeft = _mm_sub_epi16(left, upperLeft);
    const __m128i toLeft = Abs16(towardsAbove);
    const __m128i toAbove = Abs16(towardsLeft);
    const __m128i toUpperLeft = Abs16(_mm_add_epi16(towardsAbove, towardsLeft));
    const __m128i nearest = _mm_min_epi16(toUpperLeft, _mm_min_epi16(toLeft, toAbove));
    // Ties go to left, then above, then upper left.
    __m128i predicted = Select(_mm_cmpeq_epi16(toAbove, nearest), above, upperLeft);
    predicted = Select(_mm_cmpeq_epi16(toLeft, nearest), left, predicted);
    const __m128i result = _mm_add_epi8(LoadPixel<kPixel>(row + x), _mm_packus_epi16(predicted, zero));
    StorePixel<kPixel>(row + x, result);
    left = _mm_unpacklo_epi8(result, zero);
    upperLeft = above;
  }
}

template <std::size_t kPixel>
void AverageOrPaeth(std::uint8_t type, std::uint8_t* row, const std::uint8_t* prior, std::size_t length) noexcept {
  if (type == 3) {
    Average<kPixel>(row, prior, length);
  } else {
    Paeth<kPixel>(row, prior, length);
  }
}
#endif

void AverageAndPaeth(std::uint8_t type, std::uint8_t* row, const std::uint8_t* prior, std::size_t length,
                     std::size_t pixelBytes) noexcept {
#if defined(__SSE2__)
  // Whole pixels only: rows of these widths are always a multiple of them.
  if (length % pixelBytes == 0) {
    switch (pixelBytes) {
      case 3:
        return AverageOrPaeth<3>(type, row, prior, length);
      case 4:
        return AverageOrPaeth<4>(type, row, prior, length);
      case 6:
        return AverageOrPaeth<6>(type, row, prior, length);
      case 8:
        return AverageOrPaeth<8>(type, row, prior, length);
      default:
        break;
    }
  }
#endif
  AverageAndPaethPortable(type, row, prior, length, pixelBytes);
}

// The compiler keeps this loop a byte at a time (row and prior might
// overlap), and it is the most common filter of line art.
void Up(std::uint8_t* row, const std::uint8_t* prior, std::size_t length) noexcept {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= length; i += 16) {
    const __m128i sum = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(prior + i)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), sum);
  }
#endif
  for (; i < length; ++i) row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
}

}  // namespace

void Unfilter(std::uint8_t type, std::span<std::uint8_t> rowBytes, std::span<const std::uint8_t> priorBytes,
              std::size_t pixelBytes) noexcept {
  assert(priorBytes.size() >= rowBytes.size() && pixelBytes >= 1);
  std::uint8_t* row = rowBytes.data();
  const std::uint8_t* prior = priorBytes.data();
  const std::size_t length = rowBytes.size();
  switch (type) {
    case 1:  // Sub
      for (std::size_t i = pixelBytes; i < length; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + row[i - pixelBytes]);
      break;
    case 2:  // Up
      Up(row, prior, length);
      break;
    case 3:  // Average
    case 4:  // Paeth
      AverageAndPaeth(type, row, prior, length, pixelBytes);
      break;
    default:  // None, and unknown types taken as stored
      break;
  }
}

}  // namespace dotsmith::png
