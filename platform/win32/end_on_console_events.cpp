// Ctrl+C, Ctrl+Break and a closed console remove the unfinished files first,
// then end the process as they would have. The system calls the handler on
// a thread of its own; the file is open meanwhile, shared for deletion, and
// goes when the process closes it.
#include <windows.h>

#include "platform/pending_output_files.h"
#include "platform/platform.h"

namespace platform {
namespace {

PendingFiles pendingFiles;

BOOL WINAPI RemovePendingFiles(DWORD /*event*/) {
  pendingFiles.RemoveAll([](const wchar_t* path) { (void)::DeleteFileW(path); });
  return FALSE;  // the next handler, the system's, ends the process
}

}  // namespace

PendingFiles& PendingOutputFiles() noexcept {
  return pendingFiles;
}

void EndCleanlyOnSignals() noexcept {
  (void)::SetConsoleCtrlHandler(RemovePendingFiles, TRUE);
}

}  // namespace platform
