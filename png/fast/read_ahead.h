// The image data read on a thread of its own, ahead of the inflating, into a
// ring of pieces that the inflating and the checker both read where it was
// read to: the inflating thread then neither reads nor tests check values.
// Whatever the reading raises counts only where the inflating needs the
// data, and in the end the stream is left where the inflating stopped, as if
// it had read the pieces itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <span>
#include <thread>

#include "png/fast/piece_ring.h"
#include "png/stream/idat_stream.h"

namespace dotsmith::png {

class ReadAhead {
public:
  // The ring's readers.
  static constexpr std::size_t kInflater = 0;
  static constexpr std::size_t kChecker = 1;
  static constexpr std::size_t kReaders = 2;

  // Starts reading `stream` into `ring`; both must outlive it.
  ReadAhead(IdatStream& stream, PieceRing& ring);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  ReadAhead(ReadAhead&&) = delete;
  ReadAhead& operator=(ReadAhead&&) = delete;

  // The inflating's next piece, as IdatStream::NextPiece: empty when the
  // file has ended; raises what reading it raised.
  std::span<const std::uint8_t> NextPiece();
  // Stops reading and closes the ring: the checker then reads what is left.
  void StopReading();
  // As IdatStream::Finish, from where the inflating's last piece ended.
  void Finish();

private:
  void Work() noexcept;

  IdatStream& stream_;
  PieceRing& ring_;
  IdatStream::Place start_;
  // The place after each piece read, from the inflating's last piece on;
  // the reading thread's until it has stopped.
  std::deque<IdatStream::Place> places_;
  std::uint64_t firstPlace_ = 1;          // the piece, counted from 1, whose place is places_.front()
  std::atomic<std::uint64_t> taken_ = 0;  // pieces the inflating has taken
  std::exception_ptr failure_;            // what the reading raised, written before the ring is closed
  std::thread thread_;                    // last: it starts once everything above exists
};

}  // namespace dotsmith::png
