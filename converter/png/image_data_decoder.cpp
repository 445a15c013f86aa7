#include "image_data_decoder.h"

#include <algorithm>
#include <exception>
#include <new>
#include <system_error>

#include "fault.h"
#include "unfilter.h"
#if DOTSMITH_FAST_INFLATE
#include "fast_inflater.h"
#include "read_ahead.h"
#include "row_worker.h"
#endif

namespace dotsmith::png {

ImageDataRows::ImageDataRows(IdatStream& input, const ImageHeader& header, std::size_t windowSize,
                             std::size_t passCount)
    : input_(input), cursor_(header, passCount), pixelBytes_(std::max<std::size_t>(1, BitsPerPixel(header) / 8)) {
  // An interlaced image of width 0 has no pass with pixels: its image data is
  // never inflated, so any IDAT content is accepted.
  if (cursor_.Done()) return;
  window_.emplace(windowSize, cursor_.LongestRow(), cursor_.TotalBytes());
  feed_.emplace(input);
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
    window_->MakeRoom(cursor_.RowLength());
    const auto produced = feed_->Inflate(window_->FreeRoom());
    if (!produced) return std::nullopt;
    window_->Fill(*produced);
  }
}

namespace {

void DecodeWithZlib(IdatStream& input, const ImageHeader& header, std::size_t windowSize, UnfilteredRowSink& sink) {
  ImageDataRows rows(input, header, windowSize);
  while (const auto row = rows.Next()) sink.Row(row->pass, row->rowInPass, row->data);
}

#if DOTSMITH_FAST_INFLATE
// Below this much output zlib alone is quicker: the checker beside ISA-L
// pays only on a core of its own, and a thread only pays from here on.
constexpr std::uint64_t kFastInflateFrom = BackgroundChecker::kThreadFrom;

// Inflates every row with the fast inflater into the worker's windows,
// whole rows to a window; false when it gave up or the worker stopped.
// Where it stops, the rows complete so far are handed over first: the rows
// before a failure reach the sink before the failure counts.
bool InflateForWorker(IdatStream& input, const ImageHeader& header, const IsalLibrary& isal, RowWorker& worker) {
  PassCursor cursor(header);
  PieceRing pieces(ReadAhead::kReaders);
  ReadAhead readAhead(input, pieces);
  InflateFeed<FastInflater, ReadAhead> feed(readAhead, isal, cursor.TotalBytes(), pieces, ReadAhead::kChecker);
  while (!cursor.Done()) {
    const auto window = worker.Free();
    if (!window) return false;
    const std::span<std::uint8_t> rows = window->bytes.first(cursor.AdvanceWithin(window->bytes.size()));
    std::size_t filled = 0;
    try {
      while (filled < rows.size()) {
        const auto produced = feed.Inflate(rows.subspan(filled));
        if (!produced) break;
        filled += *produced;
      }
    } catch (...) {
      worker.HandOver(*window, filled);
      throw;
    }
    worker.HandOver(*window, filled);
    if (filled < rows.size()) return false;
  }
  // Rows complete means nothing after them matters, as with zlib; the
  // checker judges what was read by then.
  readAhead.StopReading();
  if (!feed.Decompressor().Confirms()) return false;
  readAhead.Finish();
  return true;
}

// Inflating on this thread, unfiltering into `sink` on the worker's. What
// the worker raised counts before what the inflating raised: it concerns
// rows before.
bool DecodeOnTwoThreads(IdatStream& input, const ImageHeader& header, std::size_t windowSize, const IsalLibrary& isal,
                        UnfilteredRowSink& sink) {
  RowWorker worker(header, windowSize, sink);
  bool decoded = false;
  std::exception_ptr failure;
  try {
    decoded = InflateForWorker(input, header, isal, worker);
  } catch (...) {
    failure = std::current_exception();
  }
  worker.Finish();
  if (failure) std::rethrow_exception(failure);
  return decoded;
}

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
    decoded = DecodeOnTwoThreads(input, header, windowSize, *isal, sink);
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
