#include "dotsmith/console_output.h"

#include <algorithm>

#include "core/failures.h"
#include "dotsmith/text/block_writer.h"

namespace dotsmith {
namespace {
// The system's code for an invalid handle, as a missing stream reports it.
constexpr platform::ErrorCode kInvalidHandle = 6;
}  // namespace

ConsoleOutput::ConsoleOutput() : stream_(platform::StandardStream::Which::Output), open_(stream_.IsOpen()) {}

void ConsoleOutput::WriteLine(platform::NativeStringView line) {
  // How text is shown is settled on first use, as the stream is then.
  if (!settled_) {
    interactive_ = open_ && stream_.IsInteractive();
    settled_ = true;
  }
  if (!open_) RaiseInOutError(kInvalidHandle, {});
  std::string text = interactive_ ? platform::ToConsoleText(line) : platform::ToFileText(line);
  text.append("\r\n");
  if (!interactive_) {
    Buffer(text);
    return;
  }
  const platform::ErrorCode error = stream_.Write(text);
  if (error != 0) RaiseInOutError(error, {});
}

// A redirected stream is written like the output file: its buffer goes out
// whenever it is full, and a refused block fails the line that filled it.
void ConsoleOutput::Buffer(std::string_view text) {
  while (!text.empty()) {
    const std::size_t count = std::min(text.size(), BlockWriter::kBlockSize - pending_.size());
    pending_.append(text.substr(0, count));
    text.remove_prefix(count);
    if (pending_.size() == BlockWriter::kBlockSize) {
      const platform::ErrorCode error = stream_.Write(pending_);
      pending_.clear();
      if (error != 0) RaiseInOutError(error, {});
    }
  }
}

void ConsoleOutput::Close() noexcept {
  if (open_ && !pending_.empty()) (void)stream_.Write(pending_);
  pending_.clear();
}

}  // namespace dotsmith
