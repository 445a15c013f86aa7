/*
 * Pins how the output path and the array name follow from an input path. The delimiters are an
 * argument, so the Windows and the POSIX rules are both tested on either system, and each table
 * row is checked against both functions.
 */
#include "file_names.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
  std::string_view path;
  std::string_view outputPath;
  std::string_view arrayName;
};

void ExpectNames(const NameCase& c, std::string_view delimiters) {
  EXPECT_EQ(dotsmith::ChangeFileExt<char>(c.path, ".c", delimiters), c.outputPath) << c.path;
  EXPECT_EQ(dotsmith::ArrayName<char>(c.path, delimiters), c.arrayName) << c.path;
}

TEST(FileNames, WindowsDelimiters) {
  // A dot starts the extension only if no delimiter follows it: in C:\icons.old\logo it belongs to
  // the directory, so .c is appended. The slash is no delimiter here, which makes .old/logo the
  // extension of icons.old/logo and leaves icons.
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
  // Now the slash shields the dot in icons.old, while backslash and colon are ordinary characters
  // that stay in the array name.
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
  EXPECT_EQ(dotsmith::ChangeFileExt<wchar_t>(L"C:\\b\u00e4r\\\u732b.png", L".c", L"\\:"), L"C:\\b\u00e4r\\\u732b.c");
  EXPECT_EQ(dotsmith::ArrayName<wchar_t>(L"C:\\b\u00e4r\\\u732b.png", L"\\:"), L"\u732b");
}

}  // namespace
