// The arguments' wildcards expanded as a POSIX shell expands them before a
// program starts: cmd.exe and PowerShell hand them over as typed.
#include <windows.h>

#include <algorithm>
#include <memory>

#include "platform/platform.h"
#include "platform/wildcards.h"

namespace platform {
namespace {

struct FindCloser {
  void operator()(HANDLE search) const noexcept { ::FindClose(search); }
};

// The names in the pattern's folder that match it, sorted, with that folder
// before each; hidden and system files are left out as cmd.exe's own
// commands leave them out.
std::vector<NativeString> Matches(const NativeString& pattern) {
  const std::wstring_view name = dotsmith::LastPathPart(pattern);
  const NativeString folder = pattern.substr(0, pattern.size() - name.size());
  std::vector<NativeString> names;
  WIN32_FIND_DATAW found{};
  const HANDLE first = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (first == INVALID_HANDLE_VALUE) return names;
  const std::unique_ptr<void, FindCloser> search(first);
  do {
    const std::wstring_view match = found.cFileName;
    const bool hidden = (found.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
    // The system also matches the short 8.3 names ("*.htm" finds "a.html"): the pattern decides again.
    if (!hidden && match != L"." && match != L".." && dotsmith::MatchesWildcards(name, match)) {
      names.push_back(folder + NativeString(match));
    }
  } while (::FindNextFileW(first, &found) != 0);
  std::sort(names.begin(), names.end(), [](const NativeString& a, const NativeString& b) {
    return ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_LESS_THAN;
  });
  return names;
}

}  // namespace

std::vector<NativeString> CommandLineArgumentsExpanded(int argc, char** argv) {
  std::vector<NativeString> expanded;
  for (NativeString& argument : CommandLineArguments(argc, argv)) {
    std::vector<NativeString> matches;
    if (dotsmith::IsWildcardPattern(argument)) matches = Matches(argument);
    if (matches.empty()) {
      expanded.push_back(std::move(argument));  // a pattern that matches nothing stays, as in bash
    } else {
      expanded.insert(expanded.end(), matches.begin(), matches.end());
    }
  }
  return expanded;
}

}  // namespace platform
