// Signals that end the process remove its unfinished files first, then end
// it as they would have: the default action, raised again.
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <csignal>

#include "platform/platform.h"
#include "platform/posix/pending_files.h"

namespace platform {
namespace {

constexpr std::array kCleanupSignals{SIGINT, SIGTERM, SIGHUP, SIGPIPE};

PendingFiles pendingFiles;

sigset_t CleanupSignalSet() noexcept {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kCleanupSignals) sigaddset(&set, signal);
  return set;
}

// Only async-signal-safe calls: unlink, sigaction, raise. The signal stays
// blocked until the handler returns, and is then taken with its default action.
void RemovePendingFilesAndEnd(int signal) {
  pendingFiles.RemoveAll([](const char* path) { (void)::unlink(path); });
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  (void)::sigaction(signal, &defaultAction, nullptr);
  (void)::raise(signal);
}

}  // namespace

PendingFiles& PendingOutputFiles() noexcept {
  return pendingFiles;
}

CleanupSignalsHeld::CleanupSignalsHeld() noexcept {
  const sigset_t set = CleanupSignalSet();
  (void)::pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

CleanupSignalsHeld::~CleanupSignalsHeld() {
  (void)::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void EndCleanlyOnSignals() noexcept {
  struct sigaction action {};
  action.sa_handler = RemovePendingFilesAndEnd;
  action.sa_mask = CleanupSignalSet();  // one handler at a time on a thread
  for (const int signal : kCleanupSignals) {
    struct sigaction inherited {};
    if (::sigaction(signal, nullptr, &inherited) != 0) continue;
    // SIGPIPE is ignored by the program itself, to report write failures; the others by the parent, as nohup does.
    if (inherited.sa_handler == SIG_IGN && signal != SIGPIPE) continue;
    (void)::sigaction(signal, &action, nullptr);
  }
}

}  // namespace platform
