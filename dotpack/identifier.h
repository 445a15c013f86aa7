// C identifiers for the generated array: checking a given one, and making
// one from a file name.
#pragma once

#include <string>
#include <string_view>

namespace dotpack {

// Letters, digits and underscores, not beginning with a digit, and not a
// keyword of C or C++.
bool IsCIdentifier(const std::string& text);

// The file name (extension removed) as an identifier: every run of
// characters that cannot stand in one, underscores included, becomes one
// underscore and trailing ones go; a name that would begin with a digit or an
// underscore, or is empty, gets the prefix "image"; a keyword gets the suffix
// "_image". `Char` is the system's character type; anything beyond ASCII is
// replaced, however the system encodes it.
template <class Char>
std::string IdentifierFromFileName(std::basic_string_view<Char> stem) {
  std::string name;
  for (const Char c : stem) {
    const bool kept =
        (c >= Char('a') && c <= Char('z')) || (c >= Char('A') && c <= Char('Z')) || (c >= Char('0') && c <= Char('9'));
    if (kept) {
      name.push_back(static_cast<char>(c));
    } else if (name.empty() || name.back() != '_') {
      name.push_back('_');
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  if (name.empty() || name.front() == '_' || (name.front() >= '0' && name.front() <= '9')) {
    name.insert(0, name.empty() || name.front() == '_' ? "image" : "image_");
  }
  if (!IsCIdentifier(name)) name += "_image";
  return name;
}

}  // namespace dotpack
