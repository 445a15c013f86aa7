#include "signal_restore.h"

#include <atomic>
#include <cstddef>

namespace keyprobe {
namespace {

// Only one terminal is ever guarded, so the handler's state is global.
// The settings are written before the descriptor is published, and the
// handler reads them only after seeing the descriptor.
termios g_saved{};
std::atomic<int> g_fd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "needed inside a signal handler");

// Async-signal-safe only: tcsetattr and raise.
void RestoreAndReraise(int sig) {
  const int fd = g_fd.load(std::memory_order_acquire);
  if (fd >= 0) ::tcsetattr(fd, TCSANOW, &g_saved);
  // SA_RESETHAND has put back the default action; it takes effect once this handler returns.
  ::raise(sig);
}

}  // namespace

SignalRestore::SignalRestore(int fd, const termios& saved) noexcept {
  g_saved = saved;
  g_fd.store(fd, std::memory_order_release);

  struct sigaction action {};
  action.sa_handler = RestoreAndReraise;
  action.sa_flags = static_cast<int>(SA_RESETHAND);  // glibc spells it as an unsigned constant
  // One restore at a time: the other signals wait until the first has finished.
  sigemptyset(&action.sa_mask);
  for (const int sig : kSignals) sigaddset(&action.sa_mask, sig);

  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (::sigaction(kSignals[i], nullptr, &previous_[i]) != 0) continue;
    // A signal ignored by whoever started us (nohup, a background job) stays ignored.
    if (previous_[i].sa_handler == SIG_IGN) continue;
    installed_[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
  }
}

SignalRestore::~SignalRestore() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (installed_[i]) ::sigaction(kSignals[i], &previous_[i], nullptr);
  }
  g_fd.store(-1, std::memory_order_release);
}

}  // namespace keyprobe
