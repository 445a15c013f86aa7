#include "terminal_mode.h"

namespace keyprobe {

RawKeyMode::RawKeyMode(int fd) noexcept : fd_(fd) {
  if (::tcgetattr(fd_, &saved_) != 0) return;

  // Armed before the switch, so no moment exists where a signal could leave the terminal raw.
  on_signal_.emplace(fd_, saved_);

  termios raw = saved_;
  // ISIG off: Ctrl+C, Ctrl+\ and Ctrl+Z arrive as key bytes rather than signals.
  // IXON off: likewise Ctrl+S and Ctrl+Q, instead of being taken for flow control.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSANOW, not TCSAFLUSH: a key typed before we started must still be read.
  active_ = ::tcsetattr(fd_, TCSANOW, &raw) == 0;
}

RawKeyMode::~RawKeyMode() {
  if (on_signal_) ::tcsetattr(fd_, TCSANOW, &saved_);
}

}  // namespace keyprobe
