#include "platform/wildcards.h"

#include <cwctype>

namespace dotsmith {
namespace {

bool SameLetter(wchar_t a, wchar_t b) {
  return a == b || std::towupper(static_cast<std::wint_t>(a)) == std::towupper(static_cast<std::wint_t>(b));
}

}  // namespace

bool MatchesWildcards(std::wstring_view pattern, std::wstring_view name) {
  // The last '*' seen and where in `name` its run ends so far: a failed
  // match lets that run take one character more.
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::wstring_view::npos;
  std::size_t resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == L'?' || SameLetter(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (star != std::wstring_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

std::wstring_view LastPathPart(std::wstring_view argument) {
  const auto delimiter = argument.find_last_of(L"\\/:");
  return delimiter == std::wstring_view::npos ? argument : argument.substr(delimiter + 1);
}

bool IsWildcardPattern(std::wstring_view argument) {
  return argument != L"/?" && LastPathPart(argument).find_first_of(L"*?") != std::wstring_view::npos;
}

}  // namespace dotsmith
