// Windows of inflated rows going round between two threads: the inflating
// one fills a free window and hands it over, the other takes its rows and
// gives it back. The bytes stay where they were written: nothing is copied.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>

#include "base/uninitialised_buffer.h"

namespace dotsmith::png {

class RowRing {
public:
  // `count` windows of `size` bytes each.
  RowRing(std::size_t count, std::size_t size);

  struct Window {
    std::size_t index;
    std::span<std::uint8_t> bytes;  // all its room, or the part filled once handed over
  };

  // The filling side. A free window, waiting for one; none once stopped.
  std::optional<Window> Free();
  // Hands `window` over with its first `filled` bytes written (dropped once stopped).
  void HandOver(const Window& window, std::size_t filled);
  // No more windows will be handed over.
  void Close();

  // The taking side. The next window handed over, in order, waiting for it;
  // none once closed with every window taken, or once stopped.
  std::optional<Window> Next();
  // Done with the window of this index: it may be filled again.
  void GiveBack(std::size_t index);
  // Nothing more is taken: the filling side finds no free window from now on.
  void Stop();

private:
  UninitialisedBuffer<std::uint8_t> bytes_;
  std::size_t size_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::condition_variable handed_;
  std::deque<std::size_t> free_;
  std::deque<Window> full_;
  bool closed_ = false;
  bool stopped_ = false;
};

}  // namespace dotsmith::png
