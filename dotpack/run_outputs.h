// What each input of a run writes, and the check made before anything is
// written that no two of them would write the same file or, into one
// stream, the same array.
#pragma once

#include <optional>
#include <string>

#include "dotpack/options.h"
#include "platform/platform.h"

namespace dotpack {

using Settings = Options<platform::NativeChar>;

struct InputOutputs {
  std::string arrayName;
  std::optional<platform::NativeString> file;    // nothing for standard output
  std::optional<platform::NativeString> header;  // with --header, beside the file
};

InputOutputs OutputsOf(const Settings& settings, const platform::NativeString& input);

// The message for people when two inputs (or an input's file and its header)
// would write one file, or one array name into standard output; nothing when
// none would.
std::optional<platform::NativeString> FindClash(const Settings& settings);

}  // namespace dotpack
