#include "png/fast/threaded_decode.h"

#include <exception>

#include "png/fast/fast_inflater.h"
#include "png/fast/read_ahead.h"
#include "png/fast/row_worker.h"
#include "png/rows/inflate_feed.h"
#include "png/rows/pass_cursor.h"

namespace dotsmith::png {
namespace {

// Inflates every row with the fast inflater into the worker's windows,
// whole rows to a window; false when it gave up or the worker stopped.
// Where it stops, the rows complete so far are handed over first: the rows
// before a failure reach the sink before the failure counts.
bool InflateForWorker(IdatStream& input, const ImageHeader& header, const inflate::IsalLibrary& isal,
                      RowWorker& worker) {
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
}  // namespace

bool DecodeOnThreads(IdatStream& input, const ImageHeader& header, std::size_t windowSize,
                     const inflate::IsalLibrary& isal, UnfilteredRowSink& sink) {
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

}  // namespace dotsmith::png
