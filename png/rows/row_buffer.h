// The decompressed image data between the decompressor and the row consumer:
// a buffer that the decompressor fills in large strides, whole rows taken out
// of it in order, and the row above each one kept at hand for unfiltering.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/uninitialised_buffer.h"

namespace dotsmith::png {

class RowBuffer {
public:
  // `size` bytes of room, but never less than two of the longest rows (so a
  // whole row always fits once the buffer has moved on) and never more than
  // `totalBytes`, all the rows there are.
  RowBuffer(std::size_t size, std::size_t longestRow, std::uint64_t totalBytes);

  // Moves the unread bytes to the front when fewer than `rowLength` bytes are free.
  void MakeRoom(std::size_t rowLength);
  // Where the decompressor writes next: the free room, no more than the rows still missing.
  [[nodiscard]] std::span<std::uint8_t> FreeRoom() noexcept;
  // The decompressor wrote `count` bytes at the start of FreeRoom().
  void Fill(std::size_t count) noexcept;

  struct Row {
    std::uint8_t filter;                  // the row's filter type byte
    std::span<std::uint8_t> data;         // the row without its filter byte
    std::span<const std::uint8_t> prior;  // the row above, unfiltered (zeros for a pass's first row)
  };
  // The next row of `rowLength` bytes (filter byte included), once the buffer
  // holds all of it. Once unfiltered in place, it is the next row's prior.
  std::optional<Row> NextRow(std::size_t rowLength) noexcept;
  // The next row begins a pass: the row above it counts as zeros.
  void StartPass() noexcept;

private:
  UninitialisedBuffer<std::uint8_t> bytes_;
  std::vector<std::uint8_t> zeros_;              // the row above a pass's first row
  UninitialisedBuffer<std::uint8_t> priorCopy_;  // the row above, once the buffer moved on
  std::span<const std::uint8_t> prior_;
  std::uint64_t missing_;     // bytes the decompressor has still to deliver
  std::size_t filled_ = 0;    // bytes in the buffer
  std::size_t consumed_ = 0;  // bytes of rows already taken out
};

}  // namespace dotsmith::png
