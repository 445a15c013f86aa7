#include "keyprobe/posix/signal_handlers.h"

#include <cerrno>
#include <cstddef>

namespace keyprobe {
namespace {

// Set before any handler is installed; only read by the handlers.
TerminalHooks g_hooks{};
struct sigaction g_stopAction {};

enum class Kind { Terminating, Stop, Continue, Untouched };

Kind KindOf(int sig) noexcept {
  switch (sig) {
    case SIGTSTP:
      return Kind::Stop;
    case SIGCONT:
      return Kind::Continue;
    // Nothing can catch these two.
    case SIGKILL:
    case SIGSTOP:
    // Their default is to do nothing.
    case SIGCHLD:
    case SIGURG:
    case SIGWINCH:
    // Sent only to a process outside the foreground, which the terminal is no
    // longer held for: their default stop is right.
    case SIGTTIN:
    case SIGTTOU:
      return Kind::Untouched;
    // Every other signal, real-time ones included, ends the process by default.
    default:
      return Kind::Terminating;
  }
}

sigset_t HandledSignals() noexcept {
  sigset_t set;
  sigemptyset(&set);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (KindOf(sig) != Kind::Untouched) sigaddset(&set, sig);
  }
  return set;
}

// A handler must leave errno as it found it: the interrupted read looks at it.
class ErrnoKeeper {
public:
  ErrnoKeeper() noexcept = default;
  ~ErrnoKeeper() { errno = saved_; }
  ErrnoKeeper(const ErrnoKeeper&) = delete;
  ErrnoKeeper& operator=(const ErrnoKeeper&) = delete;
  ErrnoKeeper(ErrnoKeeper&&) = delete;
  ErrnoKeeper& operator=(ErrnoKeeper&&) = delete;

private:
  int saved_ = errno;
};

void OnTerminatingSignal(int sig) {
  g_hooks.giveBack();
  // SA_RESETHAND has put back the default action; the signal, held back until
  // this handler returns, then ends the process as the parent expects.
  ::raise(sig);
}

void OnStopSignal(int sig) {
  const ErrnoKeeper keep;
  g_hooks.giveBack();
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  ::sigaction(sig, &stop, nullptr);
  ::raise(sig);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  // The process stops here, the parent seeing the same stop; in an orphaned
  // process group the system discards the stop and it goes on at once.
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::sigaction(sig, &g_stopAction, nullptr);
  g_hooks.takeAgain();
}

// Also after SIGSTOP, which cannot be caught: the shell has put the terminal
// back into line mode meanwhile.
void OnContinueSignal(int /*sig*/) {
  const ErrnoKeeper keep;
  g_hooks.takeAgain();
}

struct sigaction ActionOf(void (*handler)(int), int flags) noexcept {
  struct sigaction action {};
  action.sa_handler = handler;
  // One handler at a time: the others wait until it has finished.
  action.sa_mask = HandledSignals();
  action.sa_flags = flags;
  return action;
}

}  // namespace

SignalHandlers::SignalHandlers(TerminalHooks hooks) noexcept {
  g_hooks = hooks;
  // glibc spells the flags as unsigned constants.
  const struct sigaction terminating = ActionOf(OnTerminatingSignal, static_cast<int>(SA_RESETHAND));
  const struct sigaction resuming = ActionOf(OnContinueSignal, static_cast<int>(SA_RESTART));
  g_stopAction = ActionOf(OnStopSignal, static_cast<int>(SA_RESTART));

  for (int sig = 1; sig < NSIG; ++sig) {
    const Kind kind = KindOf(sig);
    if (kind == Kind::Untouched) continue;
    struct sigaction previous {};
    // The C library keeps a few real-time signals for itself and refuses them.
    if (::sigaction(sig, nullptr, &previous) != 0) continue;
    // A signal ignored by whoever started us (nohup, a shell without job control) stays ignored.
    if (kind != Kind::Continue && previous.sa_handler == SIG_IGN) continue;
    const struct sigaction& action =
        kind == Kind::Terminating ? terminating : (kind == Kind::Stop ? g_stopAction : resuming);
    if (::sigaction(sig, &action, nullptr) == 0) previous_[static_cast<std::size_t>(sig)] = previous;
  }
}

SignalHandlers::~SignalHandlers() {
  for (int sig = 1; sig < NSIG; ++sig) {
    const auto& previous = previous_[static_cast<std::size_t>(sig)];
    if (previous) ::sigaction(sig, &*previous, nullptr);
  }
}

SignalHandlers::Deferral::Deferral() noexcept {
  const sigset_t handled = HandledSignals();
  ::sigprocmask(SIG_BLOCK, &handled, &previous_);
}

SignalHandlers::Deferral::~Deferral() {
  ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace keyprobe
