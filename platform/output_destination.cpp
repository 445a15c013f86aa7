// What both systems do alike with a file written in place of another.
#include "platform/pending_output_files.h"
#include "platform/platform.h"

namespace platform {

ErrorCode OutputDestination::Commit() noexcept {
  ErrorCode error = file_.Close();
  if (!replacement_) return error;
  if (error == 0) error = TakePlace(*replacement_);
  if (error != 0) {
    Abandon();
    return error;
  }
  // Only now: a signal before the move removes the new file, one after finds no such name.
  PendingOutputFiles().Release(replacement_->slot);
  replacement_.reset();
  return 0;
}

void OutputDestination::Abandon() noexcept {
  if (file_.handle_.IsOpen()) (void)file_.Close();
  RemoveFile(replacement_->temporary);
  PendingOutputFiles().Release(replacement_->slot);
  replacement_.reset();
}

}  // namespace platform
