// The output file's writer. Text is handed to the file in 128-byte blocks,
// each one as it fills and the rest at close; a failure is raised as
// EInOutError at the end of the write in which it happened, after which the
// file holds exactly the whole blocks handed to it before the failure.
// Blocks are collected and reach the system in large batches; that is not
// observable, as a batch that fails is cut back to its whole blocks. A long
// text of pieces is formatted and written by two threads in turn.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/uninitialised_buffer.h"
#include "dotsmith/text/block_file.h"
#include "dotsmith/text/text_pieces.h"
#include "platform/platform.h"

namespace dotsmith {

class BlockWriter {
public:
  static constexpr std::size_t kBlockSize = kTextBlockSize;
  // Longest output path, in UTF-16 code units, that the writer accepts.
  static constexpr std::size_t kMaxPathLength = 259;
  // Below this much text a second thread costs more than it saves: it
  // takes a few chunks of kInTurnsChunk for the two to overlap.
  static constexpr std::uint64_t kInTurnsFrom = std::uint64_t{4} << 20;
  // Large writes cost the system least, and most of a chunk is still in the
  // cache of the core that formatted it when that core writes it.
  static constexpr std::size_t kInTurnsChunk = std::size_t{1} << 20;

  // Takes the path: one that is too long fails here, before anything exists.
  explicit BlockWriter(platform::NativeString path, std::size_t batchBlocks = 8192);

  // Creates the file, replacing an existing one.
  void Create();
  void Write(std::string_view text);
  // Writes text formatted in place, without a copy: `format(room)` puts it at
  // the start of `room`, which holds at least `capacity` bytes, and returns
  // its length.
  template <class Format>
  void AppendFormatted(std::size_t capacity, Format format) {
    Commit(format(Reserve(capacity)));
  }
  // Writes the pieces in order; from kInTurnsFrom bytes of room for them
  // on, two threads format and write them.
  void AppendPieces(const TextPieces& pieces);
  void Close();

private:
  [[noreturn]] void Fail(platform::ErrorCode code) const;
  void FlushBlocks(std::size_t count);
  std::span<char> Reserve(std::size_t size);
  void Commit(std::size_t size);
  // False, with none of the pieces written, when the system has no thread
  // or memory to give for it.
  bool AppendInTurns(const TextPieces& pieces);

  platform::NativeString path_;
  std::optional<platform::OutputFile> file_;
  UninitialisedBuffer<char> batch_;
  std::size_t used_ = 0;       // bytes in the batch
  std::uint64_t written_ = 0;  // bytes that reached the file
};

// Length of a path in UTF-16 code units (for byte strings: decoded as UTF-8,
// a byte that does not decode counting as one).
std::size_t Utf16Length(std::string_view path) noexcept;
std::size_t Utf16Length(std::wstring_view path) noexcept;

}  // namespace dotsmith
