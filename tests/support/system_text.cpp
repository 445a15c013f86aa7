#include "tests/support/system_text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace testing_support {

std::string SystemText([[maybe_unused]] const std::string& posix, [[maybe_unused]] unsigned long windowsCode) {
#ifdef _WIN32
  // Worded by the system in its own language (wine's text differs from Windows').
  std::string text(512, '\0');
  const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        windowsCode, 0, text.data(), static_cast<DWORD>(text.size()), nullptr);
  text.resize(length);
  while (!text.empty() && (static_cast<unsigned char>(text.back()) <= ' ' || text.back() == '.')) text.pop_back();
  return text;
#else
  return posix;
#endif
}

std::string MissingFileText() {
  return SystemText("No such file or directory", 2);  // ENOENT, ERROR_FILE_NOT_FOUND
}

}  // namespace testing_support
