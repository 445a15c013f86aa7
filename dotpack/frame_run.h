// A --frames run: every frame of every input converted in turn with the same
// options, then one table of them written where the first input's output
// goes. The frames' bytes are kept until then; nothing is written unless
// every frame converts and all have one size.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dotpack/frame_table.h"
#include "dotpack/run_outputs.h"

namespace dotpack {

class FrameTableRun {
public:
  // `writeLine` takes each line of the preview, when one is asked for.
  using LineWriter = std::function<void(const platform::NativeString& line)>;
  FrameTableRun(const Settings& settings, LineWriter writeLine);

  // Converts every frame of `input` onto the table; gives each warning once.
  // Raises as a conversion does, and PictureFailure for a frame of another size.
  std::vector<std::string> Add(const platform::NativeString& input);
  // Writes the table (and its header) where the first input's output goes.
  void Write(ByteSink& standardOutput);

private:
  const Settings& settings_;
  LineWriter writeLine_;
  FrameTable table_;
  std::optional<Size> size_;  // the first frame's
  bool everyDelay_ = true;    // whether every frame so far came with its delay
};

}  // namespace dotpack
