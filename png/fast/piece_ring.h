// Pieces of compressed input in a ring of slots, written by one thread and
// read, in order and where they were written, by several, each at its own
// pace: a slot is written again only once every reader is done with it.
// What is read there is never copied.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "base/uninitialised_buffer.h"

namespace dotsmith::png {

class PieceRing {
public:
  // 4 MiB at most ahead of the slowest reader; the writer waits beyond that.
  static constexpr std::size_t kSlots = 8;
  static constexpr std::size_t kSlotSize = std::size_t{512} * 1024;

  explicit PieceRing(std::size_t readers);

  // The writer's side. Where the next piece is best written: a piece added
  // from anywhere in this room is not copied. Waits while the slot is still
  // a reader's; empty once writing has been stopped.
  std::span<std::uint8_t> Room();
  // The next piece, written in the room or anywhere else (then copied).
  void Add(std::span<const std::uint8_t> piece);
  // No more pieces: the readers take those there are, then an empty one.
  void Close();
  // Room() is empty from now on, at once, and a waiting writer returns.
  void StopWriting();

  // A reader's side. The next piece, waiting for it; `reader` is done with
  // the one before. Empty after the last one, or once reading is stopped.
  std::span<const std::uint8_t> Next(std::size_t reader);
  // `reader` takes no more pieces: it never holds the writer back again.
  void Leave(std::size_t reader);
  // Every reader gets an empty piece from now on, at once.
  void StopReading();

private:
  struct Piece {
    std::uint64_t slot;  // counted from the first slot written
    std::span<const std::uint8_t> bytes;
  };

  UninitialisedBuffer<std::uint8_t>& Slot(std::uint64_t slot);
  [[nodiscard]] bool SlotFree(std::uint64_t slot) const;
  void Append(std::uint64_t slot, std::span<const std::uint8_t> bytes);

  std::array<std::optional<UninitialisedBuffer<std::uint8_t>>, kSlots> slots_;  // allocated when first written
  // The writer's own: the slot written now and how far.
  std::uint64_t slot_ = 0;
  std::size_t fill_ = 0;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Piece> pieces_;         // those not taken by every reader yet
  std::uint64_t firstPiece_ = 0;     // the number of pieces_.front()
  std::vector<std::uint64_t> next_;  // each reader's next piece
  std::vector<std::uint64_t> held_;  // the slot each reader may still read (its last piece's)
  bool closed_ = false;
  bool writingStopped_ = false;
  bool readingStopped_ = false;
};

}  // namespace dotsmith::png
