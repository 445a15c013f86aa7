#include "keyprobe/posix/key_mode.h"

#include <termios.h>

#include <atomic>

namespace keyprobe {
namespace {

// Only one terminal is ever held, so what the signal handlers need is global.
// All of it but the flag is written before the handlers are installed.
int g_fd = -1;
termios g_saved{};
termios g_keyMode{};
// Whether the terminal is in the key mode by our doing.
std::atomic<bool> g_held{false};
static_assert(std::atomic<bool>::is_always_lock_free, "needed inside a signal handler");

termios KeyModeOf(termios settings) noexcept {
  // ISIG off: Ctrl+C, Ctrl+\ and Ctrl+Z arrive as key bytes rather than signals.
  // IXON off: likewise Ctrl+S and Ctrl+Q, instead of being taken for flow control.
  settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  return settings;
}

// Async-signal-safe, as are both: tcsetattr and atomics only.
void GiveBack() noexcept {
  if (g_held.exchange(false)) ::tcsetattr(g_fd, TCSANOW, &g_saved);
}

// TCSANOW, not TCSAFLUSH: a key typed before we started must still be read.
// From the background the system stops us here until we are in the foreground
// again, so the mode is never taken from under the shell.
void TakeAgain() noexcept {
  g_held.store(::tcsetattr(g_fd, TCSANOW, &g_keyMode) == 0);
}

}  // namespace

KeyMode::KeyMode(int fd) noexcept {
  termios saved{};
  if (::tcgetattr(fd, &saved) != 0) return;
  g_fd = fd;
  g_saved = saved;
  g_keyMode = KeyModeOf(saved);

  // Armed before the switch, so no moment exists where a signal could leave the terminal in the key mode.
  handlers_.emplace(TerminalHooks{GiveBack, TakeAgain});
  const SignalHandlers::Deferral deferral;
  TakeAgain();
  active_ = g_held.load();
}

KeyMode::~KeyMode() {
  if (!handlers_) return;
  const SignalHandlers::Deferral deferral;
  GiveBack();
  // Disarmed while the signals are still held back: one that came meanwhile
  // then takes its default action, the terminal already given back.
  handlers_.reset();
}

}  // namespace keyprobe
