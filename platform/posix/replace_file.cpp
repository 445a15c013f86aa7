#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/platform.h"
#include "platform/posix/errno_codes.h"

namespace platform {

ErrorCode MoveFileOver(const NativeString& from, const NativeString& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : ErrorCodeFromErrno(errno);
}

void RemoveFile(const NativeString& path) noexcept {
  (void)::unlink(path.c_str());
}

}  // namespace platform
