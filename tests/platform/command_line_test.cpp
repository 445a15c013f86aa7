#include "platform/command_line.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
  const wchar_t* line;
  std::vector<std::wstring> items;
};

class SplitCommandLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, GivesTheItems) {
  EXPECT_EQ(dotsmith::SplitCommandLine(GetParam().line), GetParam().items);
}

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

TEST(SplitCommandLine, StopsAtCodeZero) {
  const std::wstring line(L"Dotsmith.exe a\0b c", 18);
  EXPECT_EQ(dotsmith::SplitCommandLine(line), (std::vector<std::wstring>{L"Dotsmith.exe", L"a"}));
}

}  // namespace
