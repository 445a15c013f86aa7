#include "dotpack/rows_on_thread.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <thread>
#include <vector>

#include "base/caught.h"

namespace dotpack {
namespace {

using dotsmith::Caught;

constexpr std::size_t kSlots = 4;
constexpr std::size_t kSlotBytes = std::size_t{256} << 10;  // or one row, if larger

// Rows of one width, side by side.
struct Slot {
  std::vector<std::uint8_t> bytes;
  std::size_t rows = 0;
};

// The owner of the sink's thread: starts it when made, stops it once every
// row is taken (Finish) and joins it, and keeps its failure, which it raises
// on the sender's side as the sink would have raised it there: at the next
// row, or at the end. Starting again forgets the failure, as it builds the
// sink anew (the fast path starts again after running out of memory).
class RowsOnThread final : public RgbaRowSink {
public:
  RowsOnThread(RgbaRowSink& sink, std::size_t rowBytes)
      : sink_(sink),
        canStartAgain_(sink.CanStartAgain()),
        rowBytes_(rowBytes),
        rowsPerSlot_(std::max<std::size_t>(1, kSlotBytes / std::max<std::size_t>(1, rowBytes))),
        slots_(kSlots) {
    for (Slot& slot : slots_) slot.bytes.resize(rowsPerSlot_ * rowBytes_);
    for (std::size_t i = 0; i < kSlots; ++i) free_.push_back(i);
    thread_ = std::jthread([this](const std::stop_token& stop) { Work(stop); });
  }

  // The sender's side: the row into the slot being filled, handed over once full.
  void Row(std::span<const std::uint8_t> rgba) override {
    if (!filling_) filling_ = TakeFreeSlot();
    Slot& slot = slots_[*filling_];
    std::copy(rgba.begin(), rgba.end(), slot.bytes.begin() + static_cast<std::ptrdiff_t>(slot.rows * rowBytes_));
    if (++slot.rows == rowsPerSlot_) HandOver();
  }

  [[nodiscard]] bool CanStartAgain() const override { return canStartAgain_; }

  // The rows not yet taken are dropped; the sink starts again before the next.
  void StartAgain() override {
    const std::lock_guard lock(mutex_);
    ++attempt_;
    failure_ = nullptr;
    DropReadySlots();
    if (filling_) slots_[*filling_].rows = 0;
    startAgain_ = true;
    changed_.notify_all();
  }

  // After the last row sent, or the sender's failure: the sink takes every
  // row sent before it, then the thread ends. Raises the sink's failure.
  void Finish() {
    {
      const std::lock_guard lock(mutex_);
      if (filling_ && slots_[*filling_].rows > 0 && !failure_) ready_.push_back(*filling_);
      filling_.reset();
      closed_ = true;
      changed_.notify_all();
    }
    thread_.join();
    if (failure_) std::rethrow_exception(failure_);
  }

private:
  // The sink's thread: slots in turn until closed with every row taken.
  void Work(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, stop, [this] { return startAgain_ || !ready_.empty() || closed_; });
      if (stop.stop_requested()) return;
      const std::uint64_t attempt = attempt_;
      if (startAgain_) {
        startAgain_ = false;
        lock.unlock();
        Kept(attempt, Caught([this] { sink_.StartAgain(); }));
        lock.lock();
        continue;
      }
      if (ready_.empty()) return;  // closed, every row taken
      const std::size_t index = ready_.front();
      ready_.pop_front();
      lock.unlock();
      const Slot& slot = slots_[index];
      const std::exception_ptr failure = Caught([&] {
        for (std::size_t row = 0; row < slot.rows; ++row) {
          sink_.Row(std::span(slot.bytes).subspan(row * rowBytes_, rowBytes_));
        }
      });
      Kept(attempt, failure);
      lock.lock();
      Release(index);
    }
  }

  // The sink's failure in `attempt`, unless the sender has started again since.
  void Kept(std::uint64_t attempt, const std::exception_ptr& failure) {
    if (!failure) return;
    const std::lock_guard lock(mutex_);
    if (attempt != attempt_) return;
    failure_ = failure;
    DropReadySlots();
    changed_.notify_all();
  }

  std::size_t TakeFreeSlot() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return failure_ || !free_.empty(); });
    RaiseFailure();
    const std::size_t index = free_.back();
    free_.pop_back();
    slots_[index].rows = 0;
    return index;
  }

  void HandOver() {
    const std::lock_guard lock(mutex_);
    RaiseFailure();
    ready_.push_back(*filling_);
    filling_.reset();
    changed_.notify_all();
  }

  // With the lock held, as are the three below.
  void RaiseFailure() const {
    if (failure_) std::rethrow_exception(failure_);
  }

  void DropReadySlots() {
    for (const std::size_t index : ready_) Release(index);
    ready_.clear();
  }

  void Release(std::size_t index) {
    free_.push_back(index);
    changed_.notify_all();
  }

  RgbaRowSink& sink_;
  const bool canStartAgain_;
  const std::size_t rowBytes_;
  const std::size_t rowsPerSlot_;
  std::vector<Slot> slots_;
  std::optional<std::size_t> filling_;  // the sender's slot

  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::vector<std::size_t> free_;
  std::deque<std::size_t> ready_;  // handed over, in order
  std::uint64_t attempt_ = 0;      // how often the sender started again
  bool startAgain_ = false;
  bool closed_ = false;
  std::exception_ptr failure_;
  std::jthread thread_;  // last: stopped and joined before the rest goes
};

}  // namespace

void SendRgbaOnThread(PictureSource& picture, RgbaRowSink& sink) {
  RowsOnThread rows(sink, 4 * std::size_t{picture.Width()});
  try {
    picture.SendRgba(rows);
  } catch (...) {
    // The rows sent before the sender failed are the sink's first: its failure among them comes first.
    rows.Finish();
    throw;
  }
  rows.Finish();
}

}  // namespace dotpack
