// What each input of a run writes, and the checks made before anything is
// written: that standard input's output leaves standard output to it, and
// that no two inputs would write the same file or, into one stream, the
// same array.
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

// What `input` writes: beside it by default, into -o's folder, to -o's
// file, or to standard output for "-o -" and for standard input without -o.
InputOutputs OutputsOf(const Settings& settings, const platform::NativeString& input);

// Standard input without -o writes to standard output, which --header and
// --preview cannot share: the usage error; nothing when there is none.
std::optional<std::string> StandardInputConflict(const Settings& settings);

// The message for people when two inputs (or an input's file and its header)
// would write one file, or one array name into standard output; nothing when
// none would.
std::optional<platform::NativeString> FindClash(const Settings& settings);

}  // namespace dotpack
