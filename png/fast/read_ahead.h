// The image data read ahead of the inflating, on the reading thread, into a
// ring of slots that the inflating and the checker both read where it was
// read to. A slot is filled whole before it is handed over, however short
// the chunks: a file of chunks of a few bytes costs one hand-over a slot, not
// one a chunk. The inflating thread then neither reads nor tests check
// values. Whatever the reading raises counts only where the inflating needs
// the data, and in the end the stream is left where the inflating stopped,
// as if it had read the data itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

#include "png/fast/slot_ring.h"
#include "png/stream/idat_stream.h"

namespace dotsmith::png {

class ReadAhead {
public:
  // The ring's readers.
  static constexpr std::size_t kInflater = 0;
  static constexpr std::size_t kChecker = 1;
  static constexpr std::size_t kReaders = 2;
  // 4 MiB at most ahead of the slower reader; the reading waits beyond that.
  static constexpr std::size_t kSlots = 32;
  static constexpr std::size_t kSlotSize = std::size_t{128} * 1024;

  // Reads `stream` into `ring` (of kSlots slots for kReaders readers); both must outlive it.
  ReadAhead(IdatStream& stream, SlotRing& ring);

  // The reading thread's work: reads until the image data ends, reading
  // fails, every reader has left, or `stop` is requested; then closes the ring.
  void Read(const std::stop_token& stop) noexcept;

  // The inflating thread's side, as IdatStream's: the next piece (the slot
  // before it released), empty when the file has ended; raises what reading
  // it raised.
  std::span<const std::uint8_t> NextPiece();
  // The file ended inside the image data: fails as IdatStream::Finish does.
  // Only once NextPiece has given an empty piece.
  void Finish();
  // The rows are complete, `unused` bytes of the last piece never taken:
  // passes over the rest of the chunk that holds the last byte taken and
  // tests its check value. Only once every other thread has stopped.
  void FinishAfterRows(std::size_t unused);

private:
  // Reads into `slot` until it is full and publishes it; false once the file has ended.
  bool Fill(const SlotRing::Slot& slot);

  IdatStream& stream_;
  SlotRing& ring_;
  // Where each slot's data begins in the stream, by index; the reading
  // thread's until the slot is published.
  std::vector<IdatStream::Place> starts_;
  std::exception_ptr failure_;          // what the reading raised, written before the ring is closed
  std::optional<SlotRing::Slot> held_;  // the inflating's last piece
  bool ended_ = false;                  // the inflating has had every piece
};

}  // namespace dotsmith::png
