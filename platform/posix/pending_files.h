// The signals that remove the unfinished files, held off while a file is
// created so that none lands between the creation and its entry.
#pragma once

#include <csignal>

#include "platform/pending_output_files.h"

namespace platform {

// Blocks the signals that remove pending files on this thread, while it
// lives; another thread that takes one meanwhile waits for the file's entry.
class CleanupSignalsHeld {
public:
  CleanupSignalsHeld() noexcept;
  ~CleanupSignalsHeld();
  CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
  CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;
  CleanupSignalsHeld(CleanupSignalsHeld&&) = delete;
  CleanupSignalsHeld& operator=(CleanupSignalsHeld&&) = delete;

private:
  sigset_t previous_{};
};

}  // namespace platform
