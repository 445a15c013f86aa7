// The shell's completion of dotpack's command line, written from the
// parser's own table so that every option and every word of a value the
// parser takes is offered, and nothing else.
#pragma once

#include <string>
#include <vector>

#include "dotpack/options.h"

namespace dotpack {

// A bash script that defines the function _dotpack and binds it to dotpack:
// options after "-", the words of a value after "--OPTION=" or "--OPTION",
// files where a path or an image goes.
std::string BashCompletionScript(const std::vector<OptionWords>& options);

}  // namespace dotpack
