// An inflater fed from the image data's chunks, one call at a time: zlib's
// complaints about a call count only at the next one (the rows it completed
// are taken first), and the next chunk is asked for only when the inflater
// has used up its input without running out of room.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "inflate/zlib_inflater.h"
#include "png/stream/fault.h"
#include "png/stream/idat_stream.h"

namespace dotsmith::png {

// `Input`: the image data's pieces, with NextPiece() and Finish() as IdatStream's.
template <class AnInflater, class Input = IdatStream>
class InflateFeed {
public:
  template <class... Arguments>
  explicit InflateFeed(Input& input, Arguments&&... arguments) try
      : input_(input), inflater_(std::forward<Arguments>(arguments)...) {
  } catch (const inflate::Inflater::StartFailure& failure) {
    if (failure.code == Z_MEM_ERROR) Fail(FaultKind::OutOfMemory);
    Fail(FaultKind::ZlibError, failure.code);
  }

  [[nodiscard]] AnInflater& Decompressor() noexcept { return inflater_; }

  // The bytes inflated into `room` (none at all while zlib reads its header);
  // none when the fast inflater gave up, or when the file ended inside the
  // image data (then the input has raised that failure). Raises zlib's
  // complaint about the call before.
  std::optional<std::size_t> Inflate(std::span<std::uint8_t> room) {
    if (lastCall_) {
      if constexpr (requires { AnInflater::kGaveUp; }) {
        if (lastCall_->code == AnInflater::kGaveUp) return std::nullopt;
      }
      FailForIncompleteRows(*lastCall_);
    }
    // With its room used up the decompressor may hold output back although
    // it has taken all its input: it must not ask for the next chunk then.
    if (inflater_.NeedsInput() && !outputFull_) {
      const auto piece = input_.NextPiece();
      if (piece.empty()) {
        input_.Finish();  // the file has ended inside the image data: this fails
        return std::nullopt;
      }
      inflater_.SetInput(piece);
    }
    lastCall_ = inflater_.Inflate(room);
    outputFull_ = lastCall_->produced == room.size();
    return lastCall_->produced;
  }

private:
  // zlib's result after a call that left rows incomplete.
  void FailForIncompleteRows(const inflate::Inflater::Result& result) const {
    // A stream that ended with its chunk's data used up is one more chunk
    // that gave too little: its check value and the next chunk decide.
    if (result.code == Z_STREAM_END && !inflater_.NeedsInput()) Fail(FaultKind::MissingMultipleIdat);
    if (result.code == Z_MEM_ERROR) Fail(FaultKind::OutOfMemory);
    if (result.code == Z_NEED_DICT) Fail(FaultKind::ZlibError, result.code);
    if (result.code < 0 && !(result.code == Z_BUF_ERROR && inflater_.NeedsInput()))
      Fail(FaultKind::ZlibError, result.code);
  }

  Input& input_;
  AnInflater inflater_;
  std::optional<inflate::Inflater::Result> lastCall_;  // the last call's result, until its rows are taken
  bool outputFull_ = false;                            // the last call stopped for want of room, not of input
};

}  // namespace dotsmith::png
