/*
 * Checks splitting a command line into items, and wildcard matching on file names. The splitting
 * rules run as a table of parameterised cases, each comparing the complete list, so a missing,
 * extra or reordered item fails. The wildcard tests cover the match itself, then how a path is cut
 * to its last part and whether that part counts as a pattern. All inputs are literal text, so no
 * case depends on files on disk.
 */
#include "platform/command_line.h"
#include "platform/wildcards.h"

#include <gtest/gtest.h>

namespace {

// The line is a plain pointer, so its text ends at the first zero character; a line with a zero
// inside needs its own test with an explicit length.
struct SplitCase {
  const wchar_t* line;
  std::vector<std::wstring> items;
};

class SplitCommandLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, GivesTheItems) {
  EXPECT_EQ(dotsmith::SplitCommandLine(GetParam().line), GetParam().items);
}

// Characters such as space, tab and 0x01 separate items outside quotes. Quotes group text and are
// dropped, even in the middle of an item; an unclosed one runs to the end of the line. An empty
// pair adds no item, while a quoted blank does. A backslash before a quote stays ordinary text, so
// the quote still closes. The literal after \x1f is split because b would otherwise be read as
// another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Rules, SplitCommandLineTest,
    ::testing::Values(SplitCase{L"Dotsmith.exe", {L"Dotsmith.exe"}},
                      SplitCase{L"Dotsmith.exe logo.png", {L"Dotsmith.exe", L"logo.png"}},
                      SplitCase{L"  Dotsmith.exe \t\r\n logo.png  ", {L"Dotsmith.exe", L"logo.png"}},
                      SplitCase{L"Dotsmith.exe\x01logo.png\x1f"
                                L"b",
                                {L"Dotsmith.exe", L"logo.png", L"b"}},
                      SplitCase{L"Dotsmith.exe \"\"", {L"Dotsmith.exe"}},
                      SplitCase{L"Dotsmith.exe \"\" \"\"  \"\"", {L"Dotsmith.exe"}},
                      SplitCase{L"Dotsmith.exe \"\" logo.png", {L"Dotsmith.exe", L"logo.png"}},
                      SplitCase{L"Dotsmith.exe \"\"logo.png", {L"Dotsmith.exe", L"logo.png"}},
                      SplitCase{L"Dotsmith.exe a.png b.png c", {L"Dotsmith.exe", L"a.png", L"b.png", L"c"}},
                      SplitCase{L"Dotsmith.exe \"my logo.png\"", {L"Dotsmith.exe", L"my logo.png"}},
                      SplitCase{L"Dotsmith.exe my\" \"logo.png", {L"Dotsmith.exe", L"my logo.png"}},
                      SplitCase{L"Dotsmith.exe a\"\"b", {L"Dotsmith.exe", L"ab"}},
                      SplitCase{L"Dotsmith.exe \"C:\\my pics\\logo.png", {L"Dotsmith.exe", L"C:\\my pics\\logo.png"}},
                      SplitCase{L"Dotsmith.exe \"C:\\my pics\\\" next", {L"Dotsmith.exe", L"C:\\my pics\\", L"next"}},
                      SplitCase{L"Dotsmith.exe C:\\img\\\"x y\"", {L"Dotsmith.exe", L"C:\\img\\x y"}},
                      SplitCase{L"Dotsmith.exe \"", {L"Dotsmith.exe"}},
                      SplitCase{L"Dotsmith.exe \" \"", {L"Dotsmith.exe", L" "}},
                      SplitCase{L"\"C:\\Program Files\\Dotsmith.exe\" x", {L"C:\\Program Files\\Dotsmith.exe", L"x"}},
                      SplitCase{L"", {}}));

// The length 18 counts the zero and the three characters after it; without it the string would
// already end at the zero and the test would prove nothing.
TEST(SplitCommandLine, StopsAtCodeZero) {
  const std::wstring line(L"Dotsmith.exe a\0b c", 18);
  EXPECT_EQ(dotsmith::SplitCommandLine(line), (std::vector<std::wstring>{L"Dotsmith.exe", L"a"}));
}

}  // namespace

namespace {

TEST(Wildcards, MatchAsTheShellMatches) {
  struct Case {
    const wchar_t* pattern;
    const wchar_t* name;
    bool matches;
  };
  // The pattern must cover the whole name, ignoring case; a star may take nothing, a question mark
  // takes exactly one character. In the last row the star must grow to "a-16", since stopping at
  // "a" leaves "-16" unmatched.
  const std::vector<Case> cases{
      {L"*.png", L"logo.png", true},
      {L"*.png", L"LOGO.PNG", true},
      {L"*.png", L"logo.png.bak", false},
      {L"*.png", L".png", true},
      {L"*.htm", L"a.html", false},
      {L"?.png", L"a.png", true},
      {L"?.png", L"ab.png", false},
      {L"a*b*c", L"abbbc", true},
      {L"a*b*c", L"acb", false},
      {L"*", L"", true},
      {L"**x", L"x", true},
      {L"logo?", L"logo", false},
      {L"*a*", L"bab", true},
      {L"*.PNG", L"\u00e9t\u00e9.png", true},
      {L"icon-*-16.png", L"icon-a-16-16.png", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(c.pattern) + L" " + c.name));
    EXPECT_EQ(dotsmith::MatchesWildcards(c.pattern, c.name), c.matches);
  }
}

// A colon ends a path part just as either slash does. A star in a directory name does not count,
// and "/?" is excluded only as the whole text, since "a/?" is a pattern.
TEST(Wildcards, OnlyTheLastPartOfAPathIsAPatternAndSlashQuestionMarkIsNone) {
  EXPECT_EQ(dotsmith::LastPathPart(L"icons\\*.png"), L"*.png");
  EXPECT_EQ(dotsmith::LastPathPart(L"a/b\\c"), L"c");
  EXPECT_EQ(dotsmith::LastPathPart(L"D:*.png"), L"*.png");
  EXPECT_EQ(dotsmith::LastPathPart(L"logo.png"), L"logo.png");
  EXPECT_TRUE(dotsmith::IsWildcardPattern(L"icons\\*.png"));
  EXPECT_TRUE(dotsmith::IsWildcardPattern(L"icon?.png"));
  EXPECT_FALSE(dotsmith::IsWildcardPattern(L"ic*ns\\logo.png"));
  EXPECT_FALSE(dotsmith::IsWildcardPattern(L"/?"));
  EXPECT_TRUE(dotsmith::IsWildcardPattern(L"a/?"));
  EXPECT_FALSE(dotsmith::IsWildcardPattern(L"logo.png"));
}

}  // namespace
