// What each drawing library's bitmap call does with the bytes it is given,
// written from the library's documentation of the call (not from dotpack), so
// that a test can draw dotpack's bytes and compare every pixel with the
// picture. Each model draws on a canvas that starts as the library's
// background and reads every byte the call reads, padding included: a stray
// bit beyond the picture shows up on the canvas.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace dotpack_test {

// pixels[y][x], true = lit (an OLED's lit pixel, LVGL's white, e-paper's white paper).
struct Canvas {
  std::size_t width = 0;
  std::size_t height = 0;
  std::vector<std::vector<bool>> pixels;

  Canvas(std::size_t w, std::size_t h, bool background)
      : width(w), height(h), pixels(h, std::vector<bool>(w, background)) {}
  // Drawing outside the canvas is clipped, as every one of these libraries clips.
  void Set(std::size_t x, std::size_t y, bool lit) {
    if (x < width && y < height) pixels[y][x] = lit;
  }
};

// Where the call reads its bytes from on AVR: through pgm_read_byte from
// flash, or from RAM.
enum class Reads { Flash, Ram, NotOnAvr };

inline std::uint8_t At(std::span<const std::uint8_t> bytes, std::size_t index) {
  if (index >= bytes.size()) throw std::out_of_range("the call reads past the end of the array");
  return bytes[index];
}

// Adafruit GFX, Adafruit_GFX::drawBitmap(x, y, const uint8_t bitmap[], w, h, color)
// (learn.adafruit.com "Adafruit GFX Graphics Library", Bitmaps): rows of
// (w + 7) / 8 bytes, the most significant bit the leftmost pixel; a set bit
// drawn in the colour, a clear one left as it is. The const overload reads
// through pgm_read_byte.
inline void AdafruitDrawBitmap(Canvas& canvas, std::size_t x0, std::size_t y0, std::span<const std::uint8_t> bitmap,
                               std::size_t w, std::size_t h) {
  const std::size_t byteWidth = (w + 7) / 8;
  for (std::size_t j = 0; j < h; ++j) {
    for (std::size_t i = 0; i < w; ++i) {
      if ((At(bitmap, j * byteWidth + i / 8) & (0x80U >> (i % 8))) != 0) canvas.Set(x0 + i, y0 + j, true);
    }
  }
}

// Adafruit GFX, drawXBitmap(x, y, const uint8_t bitmap[], w, h, color) (the
// same guide: "XBM" bitmaps as GIMP exports them): rows of (w + 7) / 8
// bytes, the least significant bit the leftmost pixel; set bits in the
// colour; read through pgm_read_byte.
inline void AdafruitDrawXBitmap(Canvas& canvas, std::size_t x0, std::size_t y0, std::span<const std::uint8_t> bitmap,
                                std::size_t w, std::size_t h) {
  const std::size_t byteWidth = (w + 7) / 8;
  for (std::size_t j = 0; j < h; ++j) {
    for (std::size_t i = 0; i < w; ++i) {
      if ((At(bitmap, j * byteWidth + i / 8) & (1U << (i % 8))) != 0) canvas.Set(x0 + i, y0 + j, true);
    }
  }
}

// U8g2, drawXBMP(x, y, w, h, bitmap) and drawXBM (the U8g2 reference,
// u8g2reference "drawXBM"): the XBM format, rows of (w + 7) / 8 bytes, bit 0
// the leftmost pixel; in the default solid bitmap mode a set bit is drawn in
// the draw colour and a clear one in the background colour. drawXBMP reads
// flash (PROGMEM) on AVR, drawXBM reads RAM.
inline void U8g2DrawXbm(Canvas& canvas, std::size_t x0, std::size_t y0, std::size_t w, std::size_t h,
                        std::span<const std::uint8_t> bitmap) {
  const std::size_t byteWidth = (w + 7) / 8;
  for (std::size_t j = 0; j < h; ++j) {
    for (std::size_t i = 0; i < w; ++i) {
      canvas.Set(x0 + i, y0 + j, (At(bitmap, j * byteWidth + i / 8) & (1U << (i % 8))) != 0);
    }
  }
}

// ThingPulse esp8266-oled-ssd1306, OLEDDisplay::drawXbm(x, y, width, height,
// xbm) (its README, "Draw a XBM image"): the XBM format, rows of
// (width + 7) / 8 bytes, bit 0 the leftmost pixel; a set bit drawn in the
// current colour, read through pgm_read_byte.
inline void ThingPulseDrawXbm(Canvas& canvas, std::size_t x0, std::size_t y0, std::size_t w, std::size_t h,
                              std::span<const std::uint8_t> xbm) {
  AdafruitDrawXBitmap(canvas, x0, y0, xbm, w, h);
}

// ThingPulse, OLEDDisplay::drawFastImage(x, y, width, height, image) (its
// README: "the image in the internal format", the format of its fonts'
// glyphs): for each column from the left, ceil(height / 8) bytes from the
// top, each 8 rows of the column with bit 0 the top one; a set bit drawn in
// the current colour, all 8 bits of the last byte of a column included.
inline void ThingPulseDrawFastImage(Canvas& canvas, std::size_t x0, std::size_t y0, std::size_t w, std::size_t h,
                                    std::span<const std::uint8_t> image) {
  if (w == 0 || h == 0) return;
  const std::size_t rasterHeight = 1 + ((h - 1) >> 3);
  for (std::size_t i = 0; i < w * rasterHeight; ++i) {
    const std::uint8_t byte = At(image, i);
    for (unsigned bit = 0; bit < 8; ++bit) {
      if ((byte >> bit) & 1U) canvas.Set(x0 + i / rasterHeight, y0 + 8 * (i % rasterHeight) + bit, true);
    }
  }
}

// GxEPD2, GxEPD2_BW::drawInvertedBitmap(x, y, const uint8_t bitmap[], w, h,
// color) (GxEPD2's README and GxEPD2_Example): Adafruit GFX's rows, bit 7 the
// leftmost pixel, but the colour drawn where a bit is clear; read through
// pgm_read_byte on AVR, ESP8266 and ESP32. On white paper: false = black ink.
inline void Gxepd2DrawInvertedBitmap(Canvas& paper, std::size_t x0, std::size_t y0,
                                     std::span<const std::uint8_t> bitmap, std::size_t w, std::size_t h) {
  const std::size_t byteWidth = (w + 7) / 8;
  for (std::size_t j = 0; j < h; ++j) {
    for (std::size_t i = 0; i < w; ++i) {
      if ((At(bitmap, j * byteWidth + i / 8) & (0x80U >> (i % 8))) == 0) paper.Set(x0 + i, y0 + j, false);
    }
  }
}

// LVGL's 1-bit indexed image (LVGL 8 "Images": LV_IMG_CF_INDEXED_1BIT; LVGL 9
// "Images": LV_COLOR_FORMAT_I1): the palette first, two colours of 4 bytes
// (blue, green, red, alpha), then rows of `stride` bytes, the most
// significant bit the leftmost pixel, each bit the index of its colour.
// True where the pixel's colour is white, and the colours must be opaque
// black and white.
inline void LvglDecodeIndexed1(Canvas& canvas, std::span<const std::uint8_t> data, std::size_t w, std::size_t h,
                               std::size_t stride) {
  bool white[2];
  for (std::size_t index = 0; index < 2; ++index) {
    const std::uint8_t b = At(data, 4 * index), g = At(data, 4 * index + 1), r = At(data, 4 * index + 2);
    if (At(data, 4 * index + 3) != 0xFF) throw std::runtime_error("a palette colour is not opaque");
    if (!((r == 0 && g == 0 && b == 0) || (r == 0xFF && g == 0xFF && b == 0xFF)))
      throw std::runtime_error("a palette colour is neither black nor white");
    white[index] = r == 0xFF;
  }
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      const unsigned index = (At(data, 8 + y * stride + x / 8) >> (7 - x % 8)) & 1U;
      canvas.Set(x, y, white[index]);
    }
  }
}

}  // namespace dotpack_test
