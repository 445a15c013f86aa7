/*
 * Decides whether a text can name the generated array in both C and C++. The tests run from cheap
 * to dear: first the empty text and a leading digit, then every character against the ASCII
 * letters, digits and underscore, and last a search of the keyword table. IdentifierFromFileName
 * in the header relies on the answer as well: it has already cleaned the characters and the
 * beginning of its name when it asks, so a refusal there can only mean a keyword, which it mends
 * with a suffix. The table is constant and nothing else is shared, so calls do not affect one
 * another.
 */
#include "dotpack/identifier.h"

#include <algorithm>
#include <array>

namespace dotpack {
namespace {

// The keywords of C (up to C23) and C++ (up to C++20).
constexpr auto kKeywords = std::to_array<std::string_view>({"_Alignas",
                                                            "_Alignof",
                                                            "_Atomic",
                                                            "_BitInt",
                                                            "_Bool",
                                                            "_Complex",
                                                            "_Decimal128",
                                                            "_Decimal32",
                                                            "_Decimal64",
                                                            "_Generic",
                                                            "_Imaginary",
                                                            "_Noreturn",
                                                            "_Static_assert",
                                                            "_Thread_local",
                                                            "alignas",
                                                            "alignof",
                                                            "and",
                                                            "and_eq",
                                                            "asm",
                                                            "auto",
                                                            "bitand",
                                                            "bitor",
                                                            "bool",
                                                            "break",
                                                            "case",
                                                            "catch",
                                                            "char",
                                                            "char16_t",
                                                            "char32_t",
                                                            "char8_t",
                                                            "class",
                                                            "co_await",
                                                            "co_return",
                                                            "co_yield",
                                                            "compl",
                                                            "concept",
                                                            "const",
                                                            "const_cast",
                                                            "consteval",
                                                            "constexpr",
                                                            "constinit",
                                                            "continue",
                                                            "decltype",
                                                            "default",
                                                            "delete",
                                                            "do",
                                                            "double",
                                                            "dynamic_cast",
                                                            "else",
                                                            "enum",
                                                            "explicit",
                                                            "export",
                                                            "extern",
                                                            "false",
                                                            "float",
                                                            "for",
                                                            "friend",
                                                            "goto",
                                                            "if",
                                                            "inline",
                                                            "int",
                                                            "long",
                                                            "mutable",
                                                            "namespace",
                                                            "new",
                                                            "noexcept",
                                                            "not",
                                                            "not_eq",
                                                            "nullptr",
                                                            "operator",
                                                            "or",
                                                            "or_eq",
                                                            "private",
                                                            "protected",
                                                            "public",
                                                            "register",
                                                            "reinterpret_cast",
                                                            "requires",
                                                            "restrict",
                                                            "return",
                                                            "short",
                                                            "signed",
                                                            "sizeof",
                                                            "static",
                                                            "static_assert",
                                                            "static_cast",
                                                            "struct",
                                                            "switch",
                                                            "template",
                                                            "this",
                                                            "thread_local",
                                                            "throw",
                                                            "true",
                                                            "try",
                                                            "typedef",
                                                            "typeid",
                                                            "typename",
                                                            "typeof",
                                                            "typeof_unqual",
                                                            "union",
                                                            "unsigned",
                                                            "using",
                                                            "virtual",
                                                            "void",
                                                            "volatile",
                                                            "wchar_t",
                                                            "while",
                                                            "xor",
                                                            "xor_eq"});

// Compares whole words, case included: "int" is found, while "Int" and "int_x" are not. The search
// is linear and needs no sorted table, so a new keyword may go in anywhere, and to_array counts
// the entries by itself. The keywords of both languages are refused whichever one the output is
// for: "class" would do in C and "restrict" in standard C++, but neither passes. Words that are
// special only in some places, such as "final" and "override", are not in the table and remain
// usable as names.
bool IsKeyword(std::string_view text) {
  return std::find(kKeywords.begin(), kKeywords.end(), text) != kKeywords.end();
}

}  // namespace

// Judges the spelling only. Names that a header may already define, such as "uint8_t", pass, and
// so does a leading underscore, though IdentifierFromFileName never produces one. A further rule
// added here would reach that function too: it answers a refusal by appending "_image" without
// asking again, which works for keywords because none of them ends that way, but would not cure,
// say, a name refused for its length.
bool IsCIdentifier(const std::string& text) {
  // The empty test has to come first, since front() on an empty string is undefined. It is also
  // the only thing that refuses an empty text: all_of is true for an empty range, and the keyword
  // search would find nothing. A digit is refused only in front, so "2x" fails here and "x2" goes
  // on.
  if (text.empty() || (text.front() >= '0' && text.front() <= '9')) return false;
  // Plain comparisons keep the answer independent of the locale, which isalnum would not, and need
  // no cast for negative values of char. The bytes of a UTF-8 letter beyond ASCII fail whether
  // char is signed or not: they are either below 'A' as negative numbers or above 'z'. In
  // "my-logo" the hyphen ends the check at the third character.
  const bool allowed = std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
  // The table is searched only for a text whose characters all passed. For a file named int.png
  // this line gives false, and the name becomes "int_image".
  return allowed && !IsKeyword(text);
}

}  // namespace dotpack
