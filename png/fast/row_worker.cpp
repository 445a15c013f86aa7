/*
 * Runs unfiltering and the sink on a thread that takes windows from the ring until it is closed or
 * stopped. A failure there is stored and stops the ring, and Finish raises it on the caller's
 * thread after joining.
 */
#include "png/fast/row_worker.h"

#include <algorithm>

#include "png/rows/pass_cursor.h"
#include "png/rows/windowed_rows.h"

namespace dotsmith::png {

std::size_t RowWorkerWindow(const ImageHeader& header, std::size_t windowSize) {
  const PassCursor cursor(header);
  const std::size_t strides =
      windowSize > SIZE_MAX / RowWorker::kStridesPerWindow ? SIZE_MAX : windowSize * RowWorker::kStridesPerWindow;
  // With 256 KiB strides, an image of 300 KiB in all gets a 300 KiB window rather than 1 MiB.
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(strides, cursor.TotalBytes()));
  return std::max(wanted, cursor.LongestRow());
}

RowWorker::RowWorker(const ImageHeader& header, std::size_t windowSize, UnfilteredRowSink& sink)
    : ring_(kWindows, RowWorkerWindow(header, windowSize)), thread_([this, header, &sink] { Work(header, sink); }) {}

RowWorker::~RowWorker() {
  // The jthread member joins as it is destroyed, so without this stop a worker waiting in Next
  // would never end.
  ring_.Stop();
}

void RowWorker::Finish() {
  ring_.Close();
  // The join also makes failure_ readable here without a lock.
  if (thread_.joinable()) thread_.join();
  if (failure_) std::rethrow_exception(failure_);
}

void RowWorker::Work(const ImageHeader& header, UnfilteredRowSink& sink) noexcept {
  try {
    WindowedRows rows(header);
    std::optional<std::size_t> before;  // the window that holds the row above the next one
    while (const auto window = ring_.Next()) {
      rows.Start(window->bytes);
      bool tookRow = false;
      while (const auto row = rows.Next()) {
        if (!tookRow && before) ring_.GiveBack(*before);
        tookRow = true;
        sink.Row(row->pass, row->rowInPass, row->data);
      }
      // Only the last window handed over can hold no whole row.
      if (tookRow) {
        before = window->index;
      } else {
        ring_.GiveBack(window->index);
      }
    }
  } catch (...) {
    failure_ = std::current_exception();
    // Wakes an inflating thread waiting in Free, which then gets no window.
    ring_.Stop();
  }
}

}  // namespace dotsmith::png
