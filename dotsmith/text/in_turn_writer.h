// Writes a long text on two threads: each formats a chunk of pieces while
// the other writes its own, and they write their chunks in turn, in the
// text's order. Each chunk is written by the core that formatted it, while
// its text is still in that core's cache. Only whole blocks are handed to
// the file; the rest of a chunk, less than a block, begins the next one.
// The first failed write ends the writing: nothing after it is written.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "dotsmith/text/block_file.h"
#include "dotsmith/text/text_pieces.h"
#include "platform/platform.h"

namespace dotsmith {

// What the file holds at the end and the error that ended the writing (0:
// none); the text not yet handed over, less than a block, is `carried`.
struct InTurnOutcome {
  std::uint64_t written;
  platform::ErrorCode error;
  std::size_t carried;
};

// Writes `carry` (less than a block) and then the pieces to `file`, which
// holds `written` bytes so far, in chunks of about `chunkBytes`; the text
// left over is put at the start of `carry`, which has room for a block.
// Throws std::system_error, before anything is formatted or written, when
// the system has no second thread to give.
InTurnOutcome WriteInTurns(platform::OutputFile& file, std::uint64_t written, std::span<char> carry,
                           std::size_t carried, const TextPieces& pieces, std::size_t chunkBytes);

}  // namespace dotsmith
