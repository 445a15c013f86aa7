// Output path and array name from the input path. Pure text rules; the set
// of path delimiters is a parameter so each platform's rules can be tested
// on any build.
#pragma once

#include <string>
#include <string_view>

namespace dotsmith {

// The path with its extension (from the last full stop after the last
// delimiter) replaced by `extension`.
template <class Char>
std::basic_string<Char> ReplaceExtension(std::basic_string_view<Char> path, std::basic_string_view<Char> extension,
                                         std::basic_string_view<Char> delimiters) {
  std::basic_string<Char> stops(delimiters);
  stops.push_back(Char('.'));
  const auto last = path.find_last_of(stops);
  std::basic_string<Char> result(
      last != std::basic_string_view<Char>::npos && path[last] == Char('.') ? path.substr(0, last) : path);
  result.append(extension);
  return result;
}

// The part of the path after its last delimiter.
template <class Char>
std::basic_string_view<Char> ExtractFileName(std::basic_string_view<Char> path,
                                             std::basic_string_view<Char> delimiters) {
  const auto last = path.find_last_of(delimiters);
  return last == std::basic_string_view<Char>::npos ? path : path.substr(last + 1);
}

// The name the generated array is declared under: the file name without its extension.
template <class Char>
std::basic_string<Char> ArrayName(std::basic_string_view<Char> path, std::basic_string_view<Char> delimiters) {
  return ReplaceExtension(ExtractFileName(path, delimiters), std::basic_string_view<Char>(), delimiters);
}

}  // namespace dotsmith
