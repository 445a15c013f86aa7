#include "tests/support/system_text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace testing_support {

std::string MissingFileText() {
#ifdef _WIN32
  // Worded by the system in its own language (wine's text differs from Windows').
  std::string text(512, '\0');
  const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        ERROR_FILE_NOT_FOUND, 0, text.data(), static_cast<DWORD>(text.size()), nullptr);
  text.resize(length);
  while (!text.empty() && (static_cast<unsigned char>(text.back()) <= ' ' || text.back() == '.')) text.pop_back();
  return text;
#else
  return "No such file or directory";  // the C library's text for ENOENT
#endif
}

}  // namespace testing_support
