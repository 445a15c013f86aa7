/*
 * Sorts a path by what stat finds at its end, so a link that leads nowhere counts as missing.
 */
#include <sys/stat.h>

#include <cerrno>

#include "platform/platform.h"

namespace platform {

PathKind KindOfPath(const NativeString& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? PathKind::Folder : PathKind::Other;
  return errno == ENOENT || errno == ENOTDIR ? PathKind::Missing : PathKind::Other;
}

}  // namespace platform
