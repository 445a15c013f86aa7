/*
 * Checks how an output path and an array name follow from an image path, and which array names are
 * refused. ExpectNames runs each NameCase through ReplaceExtension and ArrayName with the same
 * delimiters; as these are passed in, the Windows and POSIX tables both run on either system. The
 * wide-string test repeats the path rules for wchar_t. The last two tables hold names on either
 * side of the refusal rule.
 */
#include <gtest/gtest.h>

#include "core/array_name_rule.h"
#include "core/file_names.h"

namespace {

struct NameCase {
  std::string_view path;
  std::string_view outputPath;
  std::string_view arrayName;
};

void ExpectNames(const NameCase& c, std::string_view delimiters) {
  EXPECT_EQ(dotsmith::ReplaceExtension<char>(c.path, ".c", delimiters), c.outputPath) << c.path;
  EXPECT_EQ(dotsmith::ArrayName<char>(c.path, delimiters), c.arrayName) << c.path;
}

TEST(FileNames, WindowsDelimiters) {
  // The slash is no delimiter here, so in "icons.old/logo" the last full stop starts an extension
  // that reaches to the end: the path becomes "icons.c".
  const NameCase cases[] = {
      {"C:\\img\\logo.png", "C:\\img\\logo.c", "logo"},
      {"logo.png", "logo.c", "logo"},
      {"C:\\img\\logo", "C:\\img\\logo.c", "logo"},
      {"C:\\img\\logo.old.png", "C:\\img\\logo.old.c", "logo.old"},
      {"C:\\icons.old\\logo", "C:\\icons.old\\logo.c", "logo"},
      {"C:\\img\\logo.", "C:\\img\\logo.c", "logo"},
      {"D:logo.png", "D:logo.c", "logo"},
      {".png", ".c", ""},
      {"img/logo.png", "img/logo.c", "img/logo"},
      {"icons.old/logo", "icons.c", "icons"},
      {"my logo-1.png", "my logo-1.c", "my logo-1"},
  };
  for (const NameCase& c : cases) ExpectNames(c, "\\:");
}

TEST(FileNames, PosixDelimiters) {
  // With the slash as the only delimiter, "icons.old/logo" keeps its directory, while a drive
  // letter or a backslash becomes part of the array name.
  const NameCase cases[] = {
      {"/img/logo.png", "/img/logo.c", "logo"},
      {"logo.png", "logo.c", "logo"},
      {"/img/logo", "/img/logo.c", "logo"},
      {"/img/logo.old.png", "/img/logo.old.c", "logo.old"},
      {"/icons.old/logo", "/icons.old/logo.c", "logo"},
      {"/img/logo.", "/img/logo.c", "logo"},
      {"D:logo.png", "D:logo.c", "D:logo"},
      {".png", ".c", ""},
      {"img/logo.png", "img/logo.c", "logo"},
      {"icons.old/logo", "icons.old/logo.c", "logo"},
      {"img\\logo.png", "img\\logo.c", "img\\logo"},
      {"my logo-1.png", "my logo-1.c", "my logo-1"},
  };
  for (const NameCase& c : cases) ExpectNames(c, "/");
}

TEST(FileNames, WideStringsFollowTheSameRules) {
  EXPECT_EQ(dotsmith::ReplaceExtension<wchar_t>(L"C:\\b\u00e4r\\\u732b.png", L".c", L"\\:"), L"C:\\b\u00e4r\\\u732b.c");
  EXPECT_EQ(dotsmith::ArrayName<wchar_t>(L"C:\\b\u00e4r\\\u732b.png", L"\\:"), L"\u732b");
}

TEST(ArrayNameRule, RefusesWhatCanEndTheDeclarationOrSpellIt) {
  // Digraphs such as <: and trigraphs such as the one for [ count like the characters they spell.
  // The escaped question marks keep trigraphs out of this source, and the length 3 keeps the zero
  // byte inside the name.
  const std::string_view refused[] = {
      "x[1];\n#include <stdlib.h>\nint evil(void){return system(\"echo INJECTED\");}\nunsigned char y",
      "a;int b",
      "a[1],b",
      "a=1",
      "a __asm__(\"x\")",
      "f(void){}",
      "a}",
      "'a'",
      "a#b",
      "<stdio.h>",
      "a<:1:>",
      "a<%",
      "a%:b",
      "a?\?=",
      "a?\?(1?\?)",
      "a\tb",
      "a\rb",
      "a\nb",
      std::string_view("a\0b", 3),
      "a\x1b[0m",
      "a\x7f",
  };
  for (const std::string_view name : refused) EXPECT_TRUE(dotsmith::CanLeaveItsDeclaration(name)) << name;
}

TEST(ArrayNameRule, KeepsEveryOtherName) {
  // Half a digraph, a single question mark, comment marks and bytes above 0x7F are all kept.
  const std::string_view kept[] = {
      "logo", "logo.old", "my logo-1",  "logo@2x", "a\\b", "D:logo", "",    "caf\xc3\xa9", "\xe7\x8c\xab",  "a/* */b",
      "a//b", "*logo",    "const logo", "50%",     "a:b",  "a%",     "a?b", "a?",          "a&b|c^d~e!f+g", "$x`y",
  };
  for (const std::string_view name : kept) EXPECT_FALSE(dotsmith::CanLeaveItsDeclaration(name)) << name;
}

}  // namespace
