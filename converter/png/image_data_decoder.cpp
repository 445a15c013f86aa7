#include "image_data_decoder.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <type_traits>

#include "fault.h"
#include "unfilter.h"
#if DOTSMITH_FAST_INFLATE
#include "fast_inflater.h"
#endif

namespace dotsmith::png {
namespace {

#if DOTSMITH_FAST_INFLATE
// Below this much output zlib alone is quicker: the checker beside ISA-L
// pays only on a core of its own, and a thread only pays from here on.
constexpr std::uint64_t kFastInflateFrom = BackgroundChecker::kThreadFrom;
#endif

// zlib's result after a call that left rows incomplete.
template <class AnInflater>
void FailForIncompleteRows(const Inflater::Result& result, const AnInflater& inflater) {
  // A stream that ended with its chunk's data used up is one more chunk
  // that gave too little: its check value and the next chunk decide.
  if (result.code == Z_STREAM_END && !inflater.NeedsInput()) Fail(FaultKind::MissingMultipleIdat);
  if (result.code == Z_MEM_ERROR) Fail(FaultKind::OutOfMemory);
  if (result.code == Z_NEED_DICT) Fail(FaultKind::ZlibError, result.code);
  if (result.code < 0 && !(result.code == Z_BUF_ERROR && inflater.NeedsInput()))
    Fail(FaultKind::ZlibError, result.code);
}

}  // namespace

template <class AnInflater>
ImageDataRowsOf<AnInflater>::ImageDataRowsOf(IdatStream& input, const ImageHeader& header, std::size_t windowSize,
                                             std::size_t passCount)
    : input_(input), cursor_(header, passCount), pixelBytes_(std::max<std::size_t>(1, BitsPerPixel(header) / 8)) {
  // An interlaced image of width 0 has no pass with pixels: its image data is
  // never inflated, so any IDAT content is accepted.
  if (cursor_.Done()) return;
  window_.emplace(windowSize, cursor_.LongestRow(), cursor_.TotalBytes());
  if constexpr (std::is_same_v<AnInflater, Inflater>) inflater_.emplace();
}

#if DOTSMITH_FAST_INFLATE
template <>
ImageDataRowsOf<FastInflater>::ImageDataRowsOf(IdatStream& input, const ImageHeader& header, std::size_t windowSize,
                                               const IsalLibrary& isal)
    : ImageDataRowsOf(input, header, windowSize) {
  if (!cursor_.Done()) inflater_.emplace(isal, cursor_.TotalBytes());
}
#endif

template <class AnInflater>
std::optional<typename ImageDataRowsOf<AnInflater>::Row> ImageDataRowsOf<AnInflater>::Next() {
  constexpr bool kZlib = std::is_same_v<AnInflater, Inflater>;
  if (rowTaken_) {
    rowTaken_ = false;
    if (cursor_.Advance() && !cursor_.Done()) window_->StartPass();
  }
  if (cursor_.Done()) {
    if constexpr (!kZlib) {
      if (!finished_ && !inflater_->Confirms()) {
        gaveUp_ = finished_ = true;
        return std::nullopt;
      }
    }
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
    if constexpr (!kZlib) {
      if (lastCall_ && lastCall_->code == AnInflater::kGaveUp) {
        gaveUp_ = finished_ = true;
        return std::nullopt;
      }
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

template class ImageDataRowsOf<Inflater>;

namespace {

// Every row from `rows` into `sink`; false when the fast inflater gave up.
template <class AnInflater>
bool Decode(ImageDataRowsOf<AnInflater>& rows, UnfilteredRowSink& sink) {
  while (const auto row = rows.Next()) sink.Row(row->pass, row->rowInPass, row->data);
  return !rows.GaveUp();
}

void DecodeWithZlib(IdatStream& input, const ImageHeader& header, std::size_t windowSize, UnfilteredRowSink& sink) {
  ImageDataRows rows(input, header, windowSize);
  Decode(rows, sink);
}

#if DOTSMITH_FAST_INFLATE
// The fast inflater, where it may be tried: zlib can take over from the
// start (the file can go back, the sink can forget), and the image is big
// enough to gain. Any failure on the way is zlib's to judge, from the start.
bool DecodeFast(IdatStream& input, const ImageHeader& header, std::size_t windowSize, UnfilteredRowSink& sink,
                IsalLoader loadIsal) {
  if (!sink.CanStartAgain() || PassCursor(header).TotalBytes() < kFastInflateFrom || !input.Rewind()) return false;
  const IsalLibrary* isal = loadIsal();
  if (isal == nullptr) return false;
  bool decoded = false;
  try {
    ImageDataRowsOf<FastInflater> rows(input, header, windowSize, *isal);
    decoded = Decode(rows, sink);
  } catch (const Fault&) {
  } catch (const std::bad_alloc&) {
  } catch (const std::system_error&) {  // no second thread to be had
  }
  if (!decoded) {
    sink.StartAgain();
    // A source that could go back before and cannot now has ended inside the image data.
    if (!input.Rewind()) Fail(FaultKind::InvalidCrc);
  }
  return decoded;
}
#endif

}  // namespace

#if DOTSMITH_FAST_INFLATE
void DecodeImageData(IdatStream& input, const ImageHeader& header, std::size_t windowSize, UnfilteredRowSink& sink,
                     IsalLoader loadIsal) {
  if (!DecodeFast(input, header, windowSize, sink, loadIsal)) DecodeWithZlib(input, header, windowSize, sink);
}
#endif

void DecodeImageData(IdatStream& input, const ImageHeader& header, std::size_t windowSize, UnfilteredRowSink& sink) {
#if DOTSMITH_FAST_INFLATE
  DecodeImageData(input, header, windowSize, sink, SystemIsal);
#else
  DecodeWithZlib(input, header, windowSize, sink);
#endif
}

bool DecodeImageDataAgain(BufferedInput& input, const ImageDataStart& start, const ImageHeader& header,
                          std::size_t windowSize, UnfilteredRowSink& sink) {
  if (!input.Seek(start.offset)) return false;
  IdatStream stream(input, start.firstLength);
  DecodeImageData(stream, header, windowSize, sink);
  return true;
}

}  // namespace dotsmith::png
