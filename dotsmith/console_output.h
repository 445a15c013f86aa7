// Standard output as the driver uses it: whole lines ending CR LF. A terminal
// gets each line as it is complete; a file or pipe gets 128-byte blocks, each
// during the write that fills it, and the rest when the run ends.
#pragma once

#include <string>

#include "platform/platform.h"

namespace dotsmith {

class ConsoleOutput {
public:
  // Whether standard output exists is taken now, at the start of the run,
  // before a file opened later can take its place.
  ConsoleOutput();
  // Raises EInOutError when the stream is missing or refuses the line or a
  // block that it filled.
  void WriteLine(platform::NativeStringView line);
  // Writes what is still buffered; a failure here is not reported.
  void Close() noexcept;

private:
  void Buffer(std::string_view text);

  platform::StandardStream stream_;
  bool open_;
  bool settled_ = false;
  bool interactive_ = false;
  std::string pending_;  // less than one block
};

}  // namespace dotsmith
