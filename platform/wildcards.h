// Wildcard patterns in arguments, as a Windows program must expand them
// itself: '*' for any run of characters, '?' for one, letters in either case.
#pragma once

#include <string_view>

namespace dotsmith {

// Whether `name` matches `pattern`.
bool MatchesWildcards(std::wstring_view pattern, std::wstring_view name);

// The part of `argument` after its last '\', '/' or ':', where a wildcard is
// expanded; the folders before it are taken as written.
std::wstring_view LastPathPart(std::wstring_view argument);

// Whether `argument` has a wildcard in its last part; "/?" is the system's
// way to ask for help, never a pattern.
bool IsWildcardPattern(std::wstring_view argument);

}  // namespace dotsmith
