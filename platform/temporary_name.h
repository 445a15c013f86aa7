// The name a file is written under before it takes the place of another:
// the other's name, so that a file left by a killed process tells where it
// belongs, and 64 random bits, so that no one can create it beforehand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Long enough to tell the file, short enough to leave room in a file system's
// 255 characters of a name.
inline constexpr std::size_t kTemporaryStemLength = 200;

template <class Char>
std::basic_string<Char> TemporaryName(std::basic_string_view<Char> fileName, std::uint64_t random) {
  constexpr std::string_view kDigits = "abcdefghijklmnopqrstuvwxyz234567";
  std::basic_string<Char> name(fileName.substr(0, kTemporaryStemLength));
  name.push_back(Char('.'));
  for (int i = 0; i < 13; ++i, random >>= 5) name.push_back(Char(kDigits[random & 31U]));
  for (const char c : std::string_view(".part")) name.push_back(Char(c));
  return name;
}

}  // namespace platform
