// Which array names the converter refuses to write. Pure text rule.
#pragma once

#include <string_view>

namespace dotsmith {

// The name reaches a C compiler between "unsigned char " and "[N] = {", and
// file names come from outside (images added in pull requests), so a name that
// could end that declaration and start other code is refused. By the grammar:
// a line break begins a preprocessor line (#include, #define), so no control
// character passes; ";" ends the declaration, "," and "=" add declarators and
// initialisers; "( ) [ ] { }" open function declarators, asm labels,
// attributes and bodies; '"' and "'" open literals (asm labels, section
// names); "#" begins directives; "<" and ">" form the digraphs of brackets and
// braces ("<: :> <% %>"); "%:" is the digraph of "#" and "??" begins the
// trigraphs, which spell all of these. Nothing else can leave the
// declaration: "\" splices only before a line break; "/*" or "//" can only
// hide the rest of the line, leaving the closing "}" unmatched; ":", "*", "&",
// "?", "%", ".", "-", "@" and blanks make at most a different type or a syntax
// error. The test is on the bytes written, so a character that the code page
// turns into one of these (by best fit, or as the trail byte of a double-byte
// character) is refused too.
[[nodiscard]] constexpr bool CanLeaveItsDeclaration(std::string_view declaredName) noexcept {
  constexpr std::string_view kRefused = ";,=()[]{}<>\"'#";
  for (std::size_t i = 0; i < declaredName.size(); ++i) {
    const auto byte = static_cast<unsigned char>(declaredName[i]);
    if (byte < 0x20 || byte == 0x7F || kRefused.find(declaredName[i]) != std::string_view::npos) return true;
    if (i + 1 < declaredName.size()) {
      const std::string_view pair = declaredName.substr(i, 2);
      if (pair == "??" || pair == "%:") return true;
    }
  }
  return false;
}

}  // namespace dotsmith
