#include "image_data_decoder.h"

#include <algorithm>

#include "fault.h"
#include "unfilter.h"

namespace dotsmith::png {
namespace {

// zlib's result after a call that left rows incomplete.
void FailForIncompleteRows(const Inflater::Result& result, const Inflater& inflater) {
  // A stream that ended with its chunk's data used up is one more chunk
  // that gave too little: its check value and the next chunk decide.
  if (result.code == Z_STREAM_END && !inflater.NeedsInput()) Fail(FaultKind::MissingMultipleIdat);
  if (result.code == Z_MEM_ERROR) Fail(FaultKind::OutOfMemory);
  if (result.code == Z_NEED_DICT) Fail(FaultKind::ZlibError, result.code);
  if (result.code < 0 && !(result.code == Z_BUF_ERROR && inflater.NeedsInput()))
    Fail(FaultKind::ZlibError, result.code);
}

}  // namespace

ImageDataRows::ImageDataRows(IdatStream& input, const ImageHeader& header, std::size_t windowSize,
                             std::size_t passCount)
    : input_(input), cursor_(header, passCount), pixelBytes_(std::max<std::size_t>(1, BitsPerPixel(header) / 8)) {
  // An interlaced image of width 0 has no pass with pixels: its image data is
  // never inflated, so any IDAT content is accepted.
  if (cursor_.Done()) return;
  window_.emplace(windowSize, cursor_.LongestRow(), cursor_.TotalBytes());
  inflater_.emplace();
}

std::optional<ImageDataRows::Row> ImageDataRows::Next() {
  if (rowTaken_) {
    rowTaken_ = false;
    if (cursor_.Advance() && !cursor_.Done()) window_->StartPass();
  }
  if (cursor_.Done()) {
    // Rows complete means nothing after them matters, not even a zlib error
    // in the call that completed them or the stream's own check value.
    if (!finished_) input_.Finish();
    finished_ = true;
    return std::nullopt;
  }
  while (true) {
    if (const auto row = window_->NextRow(cursor_.RowLength())) {
      Unfilter(row->filter, row->data, row->prior, pixelBytes_);
      rowTaken_ = true;
      return Row{cursor_.PassIndex(), cursor_.CurrentPass(), cursor_.RowInPass(), row->data};
    }
    // Only now, with the rows it completed taken, do zlib's complaints count.
    if (lastCall_) FailForIncompleteRows(*lastCall_, *inflater_);
    window_->MakeRoom(cursor_.RowLength());
    // With its room used up the decompressor may hold output back although
    // it has taken all its input: it must not ask for the next chunk then.
    if (inflater_->NeedsInput() && !outputFull_) {
      const auto piece = input_.NextPiece();
      if (piece.empty()) {
        input_.Finish();  // the file has ended inside the image data: this fails
        return std::nullopt;
      }
      inflater_->SetInput(piece);
    }
    const std::span<std::uint8_t> room = window_->FreeRoom();
    lastCall_ = inflater_->Inflate(room);
    outputFull_ = lastCall_->produced == room.size();
    window_->Fill(lastCall_->produced);
  }
}

void DecodeImageData(IdatStream& input, const ImageHeader& header, std::size_t windowSize, UnfilteredRowSink& sink) {
  ImageDataRows rows(input, header, windowSize);
  while (const auto row = rows.Next()) sink.Row(row->pass, row->rowInPass, row->data);
}

bool DecodeImageDataAgain(BufferedInput& input, const ImageDataStart& start, const ImageHeader& header,
                          std::size_t windowSize, UnfilteredRowSink& sink) {
  if (!input.Seek(start.offset)) return false;
  IdatStream stream(input, start.firstLength);
  DecodeImageData(stream, header, windowSize, sink);
  return true;
}

}  // namespace dotsmith::png
