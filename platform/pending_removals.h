// The unfinished files of the process, kept where a signal handler (POSIX) or
// the console's control handler thread (Windows) can remove them before the
// process ends: fixed slots, no allocation and no lock, each slot handed
// between the program and the handler through one atomic state.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>
#include <string_view>

namespace platform {

template <class Char, std::size_t kSlots, std::size_t kLength>
class PendingRemovals {
public:
  // Takes a free slot for `path`, whose file is about to be created: until
  // Arm or Release the handler waits for it, so that no file is made behind
  // its back. Nothing when no slot is free or the path is too long.
  std::optional<std::size_t> Reserve(std::basic_string_view<Char> path) noexcept {
    if (path.size() >= kLength) return std::nullopt;
    for (std::size_t i = 0; i < kSlots; ++i) {
      Slot& slot = slots_[i];
      State expected = State::Empty;
      if (!slot.state.compare_exchange_strong(expected, State::Creating, std::memory_order_acquire)) continue;
      path.copy(slot.path.data(), path.size());
      slot.path[path.size()] = Char(0);
      return i;
    }
    return std::nullopt;
  }

  // The file exists now: the handler removes it.
  void Arm(std::size_t index) noexcept { slots_[index].state.store(State::Ready, std::memory_order_release); }

  // The file is gone or has its real name: the handler leaves it alone. A slot
  // the handler has taken stays with it; the process is ending.
  void Release(std::size_t index) noexcept {
    Slot& slot = slots_[index];
    for (State expected : {State::Creating, State::Ready}) {
      if (slot.state.compare_exchange_strong(expected, State::Empty, std::memory_order_release)) return;
    }
  }

  // In the handler: removes each armed file with `remove(path)` and closes
  // every slot, so that nothing is reserved afterwards; returns when no other
  // handler is still removing one.
  template <class Remove>
  void RemoveAll(Remove remove) noexcept {
    for (Slot& slot : slots_) {
      for (;;) {
        State state = slot.state.load(std::memory_order_acquire);
        if (state == State::Closed) break;
        if (state == State::Creating || state == State::Claimed) continue;  // another thread is about to finish
        const State next = state == State::Ready ? State::Claimed : State::Closed;
        if (!slot.state.compare_exchange_weak(state, next, std::memory_order_acq_rel)) continue;
        if (next == State::Claimed) {
          remove(slot.path.data());
          slot.state.store(State::Closed, std::memory_order_release);
        }
        break;
      }
    }
  }

private:
  enum class State { Empty, Creating, Ready, Claimed, Closed };
  static_assert(std::atomic<State>::is_always_lock_free, "a signal handler may only use lock-free atomics");

  struct Slot {
    std::atomic<State> state{State::Empty};
    std::array<Char, kLength> path{};
  };
  std::array<Slot, kSlots> slots_{};
};

}  // namespace platform
