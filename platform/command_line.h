// Splitting one command-line string into items, as a Windows program must.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dotsmith {

// Items of `line`, the program name first. Control characters and blanks
// separate items, double quotes group, there is no escape character, and the
// items end at the first empty one.
std::vector<std::wstring> SplitCommandLine(std::wstring_view line);

}  // namespace dotsmith
