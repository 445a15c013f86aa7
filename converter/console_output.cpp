#include "console_output.h"

#include "failures.h"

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
    pending_.append(text);
    return;
  }
  const platform::ErrorCode error = stream_.Write(text);
  if (error != 0) RaiseInOutError(error, {});
}

void ConsoleOutput::Close() noexcept {
  if (open_ && !pending_.empty()) (void)stream_.Write(pending_);
  pending_.clear();
}

}  // namespace dotsmith
