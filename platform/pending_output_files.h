// The unfinished output files that a signal (POSIX) or a console event
// (Windows) removes before the process ends.
#pragma once

#if defined(_WIN32)
#include <cstddef>
#else
#include <climits>
#endif

#include "platform/pending_removals.h"

namespace platform {

// Two outputs at a time (a file and its header), and some room; a path as
// long as the system takes (on Windows, the long path that CreateFileW takes).
#if defined(_WIN32)
using PendingFiles = PendingRemovals<wchar_t, 4, 32768>;
#else
using PendingFiles = PendingRemovals<char, 4, PATH_MAX>;
#endif
PendingFiles& PendingOutputFiles() noexcept;

}  // namespace platform
