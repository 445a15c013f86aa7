#pragma once

// Puts a terminal into the mode for reading one key and restores its
// original settings on every way out, signals included.

#include <termios.h>

#include <optional>

#include "signal_restore.h"

namespace keyprobe {

class RawKeyMode {
public:
  // Check active() afterwards: the fd may not be a terminal we can set.
  explicit RawKeyMode(int fd) noexcept;
  ~RawKeyMode();
  RawKeyMode(const RawKeyMode&) = delete;
  RawKeyMode& operator=(const RawKeyMode&) = delete;

  [[nodiscard]] bool active() const noexcept { return active_; }

private:
  int fd_;
  termios saved_{};
  bool active_ = false;
  // Declared last so it is disarmed only after the destructor has restored the terminal.
  std::optional<SignalRestore> on_signal_;
};

}  // namespace keyprobe
