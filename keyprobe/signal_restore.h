#pragma once

// While alive, a terminating signal first puts the terminal back to the
// given settings and then ends the process as that signal would have.

#include <signal.h>
#include <termios.h>

#include <array>

namespace keyprobe {

class SignalRestore {
public:
  SignalRestore(int fd, const termios& saved) noexcept;
  ~SignalRestore();
  SignalRestore(const SignalRestore&) = delete;
  SignalRestore& operator=(const SignalRestore&) = delete;

  // The signals that would otherwise end the process with the terminal left raw.
  static constexpr std::array kSignals{SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2};

private:
  std::array<struct sigaction, kSignals.size()> previous_{};
  std::array<bool, kSignals.size()> installed_{};
};

}  // namespace keyprobe
