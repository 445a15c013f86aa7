// Windows: a console of the test process's own, which the programs it starts
// share: keys are put into its input and its screen is read back.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testing_support {

class TestConsole {
public:
  // Gives the process a new console; its standard handles stay as they were.
  TestConsole();
  ~TestConsole();
  TestConsole(const TestConsole&) = delete;
  TestConsole& operator=(const TestConsole&) = delete;

  // Empties the input and the screen, the cursor back at the top left.
  void Clear();
  void SetOutputCodePage(UINT codePage);
  // Puts the events into the console's input as if typed.
  void Type(const std::vector<KEY_EVENT_RECORD>& keys);
  // The first `count` characters of the screen, line after line.
  std::wstring Screen(std::size_t count) const;
  HANDLE Output() const { return output_; }

private:
  HANDLE input_ = INVALID_HANDLE_VALUE;
  HANDLE output_ = INVALID_HANDLE_VALUE;
};

// A key press or release as the console reports it.
KEY_EVENT_RECORD Key(bool down, WORD virtualKey, WORD scanCode, wchar_t character, DWORD state = 0);

}  // namespace testing_support
