#include "image_data_decoder.h"

#include <algorithm>

#include "fault.h"
#include "inflater.h"
#include "pass_cursor.h"
#include "row_window.h"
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

void DecodeImageData(IdatStream& input, const ImageHeader& header, std::size_t windowSize, UnfilteredRowSink& sink) {
  PassCursor cursor(header);
  // An interlaced image of width 0 has no pass with pixels: its image data is
  // never inflated, so any IDAT content is accepted.
  if (!cursor.Done()) {
    const std::size_t pixelBytes = std::max<std::size_t>(1, BitsPerPixel(header) / 8);
    RowWindow window(windowSize, cursor.LongestRow(), cursor.TotalBytes());
    Inflater inflater;
    bool outputFull = false;  // the last call stopped for want of room, not of input
    while (true) {
      window.MakeRoom(cursor.RowLength());
      // With its room used up the decompressor may hold output back although
      // it has taken all its input: it must not ask for the next chunk then.
      if (inflater.NeedsInput() && !outputFull) {
        const auto piece = input.NextPiece();
        if (piece.empty()) break;  // the file has ended inside the image data
        inflater.SetInput(piece);
      }
      const std::span<std::uint8_t> room = window.FreeRoom();
      const Inflater::Result result = inflater.Inflate(room);
      outputFull = result.produced == room.size();
      window.Fill(result.produced);

      while (const auto row = window.NextRow(cursor.RowLength())) {
        Unfilter(row->filter, row->data, row->prior, pixelBytes);
        if (!sink.Row(cursor.CurrentPass(), cursor.RowInPass(), row->data)) return;
        if (!cursor.Advance()) continue;
        if (cursor.Done()) {
          // Rows complete means nothing after them matters, not even a zlib
          // error in this same call or the stream's own check value.
          input.Finish();
          return;
        }
        window.StartPass();
      }
      // Only now do zlib's complaints count.
      FailForIncompleteRows(result, inflater);
    }
  }
  input.Finish();
}

bool DecodeImageDataAgain(BufferedInput& input, const ImageDataStart& start, const ImageHeader& header,
                          std::size_t windowSize, UnfilteredRowSink& sink) {
  if (!input.Seek(start.offset)) return false;
  IdatStream stream(input, start.firstLength);
  DecodeImageData(stream, header, windowSize, sink);
  return true;
}

}  // namespace dotsmith::png
