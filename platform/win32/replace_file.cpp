#include <windows.h>

#include "platform/platform.h"

namespace platform {

ErrorCode MoveFileOver(const NativeString& from, const NativeString& to) {
  if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return 0;
  return static_cast<ErrorCode>(::GetLastError());
}

void RemoveFile(const NativeString& path) noexcept {
  (void)::DeleteFileW(path.c_str());
}

}  // namespace platform
