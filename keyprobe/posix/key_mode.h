// Holds a terminal in the mode for reading one key and gives its own
// settings back on every way out that can be caught: the end of the read, a
// signal that ends the process, and a stop, after which the mode is taken again.
#pragma once

#include <optional>

#include "keyprobe/posix/signal_handlers.h"

namespace keyprobe {

class KeyMode {
public:
  // Check Active() afterwards: the descriptor may not be a terminal that can be set.
  explicit KeyMode(int fd) noexcept;
  ~KeyMode();
  KeyMode(const KeyMode&) = delete;
  KeyMode& operator=(const KeyMode&) = delete;
  KeyMode(KeyMode&&) = delete;
  KeyMode& operator=(KeyMode&&) = delete;

  [[nodiscard]] bool Active() const noexcept { return active_; }

private:
  bool active_ = false;
  std::optional<SignalHandlers> handlers_;
};

}  // namespace keyprobe
