#include "dotsmith/text/in_turn_writer.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "base/uninitialised_buffer.h"

namespace dotsmith {
namespace {

constexpr std::size_t kThreads = 2;

// The chunks and their turns. The thread whose turn it is owns the file,
// the count of bytes written and the carried text.
class Turns {
public:
  Turns(platform::OutputFile& file, std::uint64_t written, std::span<char> carry, std::size_t carried,
        const TextPieces& pieces, std::size_t chunkPieces)
      : pieces_(pieces),
        chunkPieces_(chunkPieces),
        chunks_((pieces.count + chunkPieces - 1) / chunkPieces),
        file_(file),
        written_(written),
        carry_(carry),
        carried_(carried) {}

  // Formats into `room` and writes the chunks `first`, `first` + kThreads,
  // ... until they are done or a write fails.
  void Work(std::size_t first, std::span<char> room) noexcept {
    for (std::size_t chunk = first; chunk < chunks_; chunk += kThreads) {
      // The chunk's text follows room for the carried text.
      std::size_t end = kTextBlockSize;
      const std::size_t last = std::min(pieces_.count, (chunk + 1) * chunkPieces_);
      for (std::size_t piece = chunk * chunkPieces_; piece < last; ++piece) {
        end += pieces_.format(piece, room.subspan(end, pieces_.capacity));
      }
      if (!WriteInTurn(chunk, room.first(end))) return;
    }
  }

  [[nodiscard]] InTurnOutcome Outcome() const noexcept { return {written_, error_, carried_}; }

private:
  // Waits for the chunk's turn and writes its whole blocks; false when the
  // writing has ended in a failure.
  bool WriteInTurn(std::size_t chunk, std::span<char> text) noexcept {
    std::unique_lock lock(mutex_);
    turnPassed_.wait(lock, [&] { return turn_ == chunk || error_ != 0; });
    if (error_ != 0) return false;
    const std::span<char> whole = text.subspan(kTextBlockSize - carried_);
    std::memcpy(whole.data(), carry_.data(), carried_);
    carried_ = whole.size() % kTextBlockSize;
    const std::size_t blocks = whole.size() - carried_;
    const platform::ErrorCode error = WriteBlocks(file_, std::string_view(whole.data(), blocks), written_);
    error_ = error;
    std::memcpy(carry_.data(), whole.data() + blocks, carried_);
    ++turn_;
    lock.unlock();
    turnPassed_.notify_all();
    return error == 0;
  }

  const TextPieces& pieces_;
  const std::size_t chunkPieces_;
  const std::size_t chunks_;
  std::mutex mutex_;
  std::condition_variable turnPassed_;
  std::size_t turn_ = 0;  // the chunk written next
  platform::OutputFile& file_;
  std::uint64_t written_;
  platform::ErrorCode error_ = 0;
  std::span<char> carry_;
  std::size_t carried_;
};

}  // namespace

InTurnOutcome WriteInTurns(platform::OutputFile& file, std::uint64_t written, std::span<char> carry,
                           std::size_t carried, const TextPieces& pieces, std::size_t chunkBytes) {
  const std::size_t chunkPieces = std::max<std::size_t>(1, chunkBytes / std::max<std::size_t>(pieces.capacity, 1));
  const std::size_t roomSize = kTextBlockSize + chunkPieces * pieces.capacity;
  std::array<UninitialisedBuffer<char>, kThreads> rooms{UninitialisedBuffer<char>(roomSize),
                                                        UninitialisedBuffer<char>(roomSize)};
  Turns turns(file, written, carry, carried, pieces, chunkPieces);
  {
    const std::jthread other([&] { turns.Work(1, rooms[1].span()); });
    turns.Work(0, rooms[0].span());
  }
  return turns.Outcome();
}

}  // namespace dotsmith
