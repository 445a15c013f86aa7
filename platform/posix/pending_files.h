// The unfinished files that a signal removes, and the signals it is, held
// off while a file is created so that none lands between the creation and
// its entry.
#pragma once

#include <climits>
#include <csignal>

#include "pending_removals.h"

namespace platform {

// Two outputs at a time (a file and its header), and some room.
using PendingFiles = PendingRemovals<char, 4, PATH_MAX>;
PendingFiles& PendingOutputFiles() noexcept;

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
