// The stages of a conversion hand rows to each other: pixels as 8-bit RGBA,
// then one bit a pixel, then the bytes of the chosen layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace dotpack {

// Bytes of a row of one bit a pixel: leftmost pixel in the high bit, unused low bits 0.
constexpr std::size_t BitStride(std::uint32_t width) noexcept {
  return (std::size_t{width} + 7) / 8;
}

// Rows of red, green, blue and alpha, one byte each, top row first.
class RgbaRowSink {
public:
  virtual ~RgbaRowSink() = default;
  virtual void Row(std::span<const std::uint8_t> rgba) = 0;
  // Whether the rows sent so far can be forgotten, to be sent again from the
  // first (the source may then call StartAgain once and send every row anew).
  [[nodiscard]] virtual bool CanStartAgain() const { return false; }
  virtual void StartAgain() {}
};

// Rows of one bit a pixel (1 = set), top row first.
class BitRowSink {
public:
  virtual ~BitRowSink() = default;
  virtual void Row(std::span<const std::uint8_t> bits) = 0;
};

// The output bytes one row or one page at a time.
class ChunkSink {
public:
  virtual ~ChunkSink() = default;
  virtual void Chunk(std::span<const std::uint8_t> bytes) = 0;
};

// A decoded picture that can hand over its rows in either form, each once.
class PictureSource {
public:
  virtual ~PictureSource() = default;
  [[nodiscard]] virtual std::uint32_t Width() const noexcept = 0;
  [[nodiscard]] virtual std::uint32_t Height() const noexcept = 0;
  // Dotsmith's rule: set unless red, green and blue are all 0.
  virtual void SendBits(BitRowSink& sink) = 0;
  // Red, green and blue as that rule sees them, alpha as the file gives it.
  virtual void SendRgba(RgbaRowSink& sink) = 0;
  // Before any rows are sent: the picture will be shrunk to no less than
  // `width` x `height`. A source may then decode at a smaller size of its own,
  // never below that; Width() and Height() give the size it will send.
  virtual void ShrinkHint(std::uint32_t /*width*/, std::uint32_t /*height*/) {}
};

}  // namespace dotpack
