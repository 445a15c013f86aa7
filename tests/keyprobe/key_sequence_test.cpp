// The key-sequence decisions, driven the way the terminal reader drives them:
// one byte at a time while bytes keep arriving, stopping at Complete.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "keyprobe/key_sequence.h"

namespace keyprobe {
namespace {

struct Case {
  const char* name;
  std::vector<std::uint8_t> arriving;  // bytes that come in quick succession; then nothing
  std::size_t consumed;                // how many of them belong to the first key
  Key key;
};

// Failure messages name the case rather than dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

struct Outcome {
  std::size_t consumed;
  Key key;
};

// Stands in for the reader: reading ends when NextStep says Complete or the bytes run out (the short wait expires).
Outcome Feed(const std::vector<std::uint8_t>& arriving) {
  std::vector<std::uint8_t> key{arriving.front()};
  while (NextStep(key) == Step::WantMore && key.size() < arriving.size()) {
    key.push_back(arriving[key.size()]);
  }
  return {key.size(), Classify(key)};
}

class KeySequence : public testing::TestWithParam<Case> {};

TEST_P(KeySequence, TakesTheWholeKeyAndNoMore) {
  const Case& c = GetParam();
  const Outcome got = Feed(c.arriving);
  EXPECT_EQ(got.consumed, c.consumed);
  EXPECT_EQ(got.key, c.key);
}

constexpr std::uint8_t kEscape = 0x1B;

// clang-format off
const Case kCases[] = {
    {"LoneEscape",            {kEscape},                          1, Key::Escape},
    {"CursorUp",              {kEscape, '[', 'A'},                3, Key::Other},
    {"CursorUpThenLetter",    {kEscape, '[', 'A', 'x'},           3, Key::Other},
    {"CtrlRight",             {kEscape, '[', '1', ';', '5', 'C'}, 6, Key::Other},
    {"F1Ss3",                 {kEscape, 'O', 'P'},                3, Key::Other},
    {"F1Ss3ThenLetter",       {kEscape, 'O', 'P', 'q'},           3, Key::Other},
    {"ShiftF1Ss3Modifier",    {kEscape, 'O', '2', 'P'},           4, Key::Other},
    {"F5",                    {kEscape, '[', '1', '5', '~'},      5, Key::Other},
    {"F5ThenEscape",          {kEscape, '[', '1', '5', '~', kEscape},5, Key::Other},
    {"LinuxConsoleF1",        {kEscape, '[', '[', 'A'},           4, Key::Other},
    {"AltA",                  {kEscape, 'a'},                     2, Key::Other},
    {"AltAThenLetter",        {kEscape, 'a', 'b'},                2, Key::Other},
    {"AltBracketCutShort",    {kEscape, '['},                     2, Key::Other},
    {"AltEscape",             {kEscape, kEscape},                    2, Key::Other},
    {"AltCursorUp",           {kEscape, kEscape, '[', 'A'},          4, Key::Other},
    {"AltEAcute",             {kEscape, 0xC3, 0xA9},              3, Key::Other},
    {"CsiBrokenByControl",    {kEscape, '[', '1', '\r', 'x'},     4, Key::Other},
    {"Letter",                {'a'},                           1, Key::Other},
    {"LetterThenEscape",      {'a', kEscape},                     1, Key::Other},
    {"Enter",                 {'\r'},                          1, Key::Other},
    {"Digit",                 {'1'},                           1, Key::Other},
    {"CtrlC",                 {0x03},                          1, Key::Other},
    {"Backspace",             {0x7F},                          1, Key::Other},
    {"Utf8TwoBytes",          {0xC3, 0xA9, 'x'},               2, Key::Other},
    {"Utf8ThreeBytes",        {0xE2, 0x82, 0xAC, 'x'},         3, Key::Other},
    {"Utf8FourBytes",         {0xF0, 0x9F, 0x98, 0x80, 'x'},   4, Key::Other},
    {"Utf8LeadC0",            {0xC0, 0x80, 'x'},               2, Key::Other},
    {"Utf8LeadF7",            {0xF7, 0xBF, 0xBF, 0xBF, 'x'},   4, Key::Other},
    {"Utf8CutShort",          {0xE2, 0x82},                    2, Key::Other},
    {"Utf8BrokenByLetter",    {0xE2, 'a', 'b'},                2, Key::Other},
    {"StrayContinuation",     {0x80, 'a'},                     1, Key::Other},
    {"ByteBeyondUtf8Leads",   {0xF8, 0x80},                    1, Key::Other},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Keys, KeySequence, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param_info) {
                           return std::string{param_info.param.name};
                         });

// Parameters that never end must not make the reader hold on forever.
TEST(KeySequenceLimit, EndlessParametersStopAtTheLimit) {
  std::vector<std::uint8_t> arriving{kEscape, '['};
  arriving.resize(kMaxKeyBytes * 2, '1');
  EXPECT_EQ(Feed(arriving).consumed, kMaxKeyBytes);
}

}  // namespace
}  // namespace keyprobe
