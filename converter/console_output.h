// Standard output as the driver uses it: whole lines ending CR LF, shown at
// once on a terminal, collected until the end of the run otherwise.
#pragma once

#include <string>

#include "platform.h"

namespace dotsmith {

class ConsoleOutput {
public:
  // Whether standard output exists is taken now, at the start of the run,
  // before a file opened later can take its place.
  ConsoleOutput();
  // Raises EInOutError when the line cannot reach a terminal or the stream is missing.
  void WriteLine(platform::NativeStringView line);
  // Writes what was collected; a failure here is not reported.
  void Close() noexcept;

private:
  platform::StandardStream stream_;
  bool open_;
  bool settled_ = false;
  bool interactive_ = false;
  std::string pending_;
};

}  // namespace dotsmith
