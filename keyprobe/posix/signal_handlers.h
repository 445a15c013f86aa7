// Catches every signal that would end keyprobe, and the stop and continue
// signals, so that the terminal is given back before the process ends or
// stops and taken again when it goes on. POSIX only.
#pragma once

#include <signal.h>

#include <array>
#include <optional>

namespace keyprobe {

// What the handlers do to the terminal; both must be async-signal-safe.
struct TerminalHooks {
  void (*giveBack)() noexcept;
  void (*takeAgain)() noexcept;
};

class SignalHandlers {
public:
  // Only one set of handlers can be alive at a time.
  explicit SignalHandlers(TerminalHooks hooks) noexcept;
  ~SignalHandlers();
  SignalHandlers(const SignalHandlers&) = delete;
  SignalHandlers& operator=(const SignalHandlers&) = delete;
  SignalHandlers(SignalHandlers&&) = delete;
  SignalHandlers& operator=(SignalHandlers&&) = delete;

  // Holds the handled signals back while alive, so that the terminal changes
  // hands without a handler in between; they arrive when it ends.
  class Deferral {
  public:
    Deferral() noexcept;
    ~Deferral();
    Deferral(const Deferral&) = delete;
    Deferral& operator=(const Deferral&) = delete;
    Deferral(Deferral&&) = delete;
    Deferral& operator=(Deferral&&) = delete;

  private:
    sigset_t previous_{};
  };

private:
  // By signal number: the disposition to put back, for each signal handled here.
  std::array<std::optional<struct sigaction>, NSIG> previous_{};
};

}  // namespace keyprobe
