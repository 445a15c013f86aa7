// Unfiltering and the row sink on a thread of their own, beside the
// inflating: the inflating thread fills the windows of a ring with whole
// rows and hands them over; this thread unfilters their rows and gives them
// to the sink, in file order, and gives each window back once the rows after
// it no longer need it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <thread>

#include "png/fast/row_ring.h"
#include "png/rows/image_data_rows.h"
#include "png/stream/image_header.h"

namespace dotsmith::png {

class RowWorker {
public:
  // Windows in the ring: one being filled, one waiting, and two with the
  // worker (the one it reads, and the one before, holding the row above).
  static constexpr std::size_t kWindows = 4;

  // Each hand-over may wake the other thread, so a window holds this many
  // of the decompressor's strides: 1 MiB for the usual 256 KiB.
  static constexpr std::size_t kStridesPerWindow = 4;

  // Starts the thread; windows of RowWorkerWindow(header, windowSize) bytes.
  RowWorker(const ImageHeader& header, std::size_t windowSize, UnfilteredRowSink& sink);
  // Stops the thread without waiting for the rows handed over.
  ~RowWorker();
  RowWorker(const RowWorker&) = delete;
  RowWorker& operator=(const RowWorker&) = delete;
  RowWorker(RowWorker&&) = delete;
  RowWorker& operator=(RowWorker&&) = delete;

  // A window to fill with whole rows, the ones after those handed over so
  // far; none once the worker has stopped on a failure.
  std::optional<RowRing::Window> Free() { return ring_.Free(); }
  // Hands over `window`, its first `filled` bytes written: its whole rows are taken.
  void HandOver(const RowRing::Window& window, std::size_t filled) { ring_.HandOver(window, filled); }
  // Waits until every row handed over has reached the sink, then raises
  // what the worker raised, if anything.
  void Finish();

private:
  void Work(const ImageHeader& header, UnfilteredRowSink& sink) noexcept;

  RowRing ring_;
  std::exception_ptr failure_;  // what the sink or the unfiltering raised
  std::jthread thread_;         // last: it starts once everything above exists
};

// The size of the worker's windows for an image inflated in strides of
// `windowSize` (see kImageDataWindow): kStridesPerWindow of them, but no less
// than its longest row and no more than all its rows.
std::size_t RowWorkerWindow(const ImageHeader& header, std::size_t windowSize);

}  // namespace dotsmith::png
