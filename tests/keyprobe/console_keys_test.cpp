// Windows: keyprobe reading keys that were put into its console's input before it started.
#include <gtest/gtest.h>

#include "tests/support/run_program.h"
#include "tests/support/test_console.h"

namespace {

using testing_support::Key;

struct KeysCase {
  const char* name;
  std::vector<KEY_EVENT_RECORD> keys;
  int status;
};

TEST(KeyprobeConsole, FirstKeyPressDecides) {
  const KeysCase cases[] = {
      {"Escape", {Key(true, VK_ESCAPE, 0x01, 27), Key(false, VK_ESCAPE, 0x01, 27)}, 27},
      {"letter", {Key(true, 'A', 0x1E, L'a'), Key(false, 'A', 0x1E, L'a')}, 0},
      {"cursor key", {Key(true, VK_UP, 0x48, 0, ENHANCED_KEY), Key(false, VK_UP, 0x48, 0, ENHANCED_KEY)}, 0},
      // A release alone is no key press: the letter after it counts.
      {"release then letter", {Key(false, VK_ESCAPE, 0x01, 27), Key(true, 'A', 0x1E, L'a')}, 0},
      // A modifier alone gives no code: Escape after Shift counts.
      {"Shift then Escape",
       {Key(true, VK_SHIFT, 0x2A, 0, SHIFT_PRESSED), Key(true, VK_ESCAPE, 0x01, 27, SHIFT_PRESSED)},
       27},
  };
  testing_support::TestConsole console;
  for (const KeysCase& c : cases) {
    SCOPED_TRACE(c.name);
    console.Clear();
    console.Type(c.keys);
    // Standard input is no console here: keyprobe must read the console itself.
    const auto result =
        testing_support::RunCommandLine(KEYPROBE_PROGRAM, L"keyprobe.exe", ".", testing_support::OutputTo::Console);
    EXPECT_EQ(result.status, c.status);
  }
}

}  // namespace
