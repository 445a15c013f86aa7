// The unfinished files that Ctrl+C, Ctrl+Break or a closed console remove.
#pragma once

#include "pending_removals.h"

namespace platform {

// Two outputs at a time (a file and its header), and some room; the length
// of a long path that CreateFileW takes.
using PendingFiles = PendingRemovals<wchar_t, 4, 32768>;
PendingFiles& PendingOutputFiles() noexcept;

}  // namespace platform
