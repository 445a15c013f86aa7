/*
 * Swaps the process's console for a new one, then drives it through two handles of its own: keys
 * go in through the input handle, while clearing and reading back use the output handle. The
 * constructor's order matters, since the handles can only be opened once the new console is
 * attached. Failed calls that a test depends on are raised as exceptions naming the call.
 */
#include "tests/support/test_console.h"

#include <stdexcept>

namespace testing_support {
namespace {

HANDLE OpenConsole(const wchar_t* name) {
  // TRUE makes the handle inheritable, so that a child process can be given it.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE handle = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                      OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open the console");
  return handle;
}

}  // namespace

TestConsole::TestConsole() {
  // The test's own output keeps going where the test runner reads it.
  const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  // Fetched before the switch because attaching a new console can replace the standard handles;
  // they are set back afterwards.
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
  // A fresh console of its own: the one wine gives a process started without a
  // terminal cannot be written to or read back.
  ::FreeConsole();
  if (!::AllocConsole()) throw std::runtime_error("AllocConsole");
  ::SetStdHandle(STD_INPUT_HANDLE, in);
  ::SetStdHandle(STD_OUTPUT_HANDLE, out);
  ::SetStdHandle(STD_ERROR_HANDLE, err);
  // These names mean whichever console is attached at the time of opening, and reach it even while
  // the standard handles are redirected.
  input_ = OpenConsole(L"CONIN$");
  output_ = OpenConsole(L"CONOUT$");
  Clear();
}

TestConsole::~TestConsole() {
  ::CloseHandle(input_);
  ::CloseHandle(output_);
}

void TestConsole::Clear() {
  ::FlushConsoleInputBuffer(input_);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(output_, &info)) throw std::runtime_error("GetConsoleScreenBufferInfo");
  // The size is that of the whole buffer, not of the visible window: 80 columns by 300 rows make
  // 24000 cells. The fill runs on from one row into the next.
  const auto cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  DWORD written = 0;
  ::FillConsoleOutputCharacterW(output_, L' ', cells, COORD{0, 0}, &written);
  ::SetConsoleCursorPosition(output_, COORD{0, 0});
}

void TestConsole::SetOutputCodePage(UINT codePage) {
  if (!::SetConsoleOutputCP(codePage)) throw std::runtime_error("SetConsoleOutputCP");
}

void TestConsole::Type(const std::vector<KEY_EVENT_RECORD>& keys) {
  std::vector<INPUT_RECORD> events;
  for (const KEY_EVENT_RECORD& key : keys) {
    INPUT_RECORD event{};
    event.EventType = KEY_EVENT;
    event.Event.KeyEvent = key;
    events.push_back(event);
  }
  DWORD written = 0;
  if (!::WriteConsoleInputW(input_, events.data(), static_cast<DWORD>(events.size()), &written))
    throw std::runtime_error("WriteConsoleInputW");
}

// Rows follow each other without line breaks, blanks included: with 80 columns, index 80 is the
// first cell of the second row. The text is shorter than `count` if the buffer ends first.
std::wstring TestConsole::Screen(std::size_t count) const {
  std::wstring text(count, L'\0');
  DWORD read = 0;
  if (!::ReadConsoleOutputCharacterW(output_, text.data(), static_cast<DWORD>(count), COORD{0, 0}, &read))
    throw std::runtime_error("ReadConsoleOutputCharacterW");
  text.resize(read);
  return text;
}

KEY_EVENT_RECORD Key(bool down, WORD virtualKey, WORD scanCode, wchar_t character, DWORD state) {
  KEY_EVENT_RECORD key{};
  key.bKeyDown = down ? TRUE : FALSE;
  key.wRepeatCount = 1;
  key.wVirtualKeyCode = virtualKey;
  key.wVirtualScanCode = scanCode;
  key.uChar.UnicodeChar = character;
  key.dwControlKeyState = state;
  return key;
}

}  // namespace testing_support
