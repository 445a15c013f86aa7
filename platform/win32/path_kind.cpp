#include <windows.h>

#include "platform/platform.h"

namespace platform {

PathKind KindOfPath(const NativeString& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Folder : PathKind::Other;
  }
  // A name with a wildcard or another character that no file's name has is missing too.
  const DWORD error = ::GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME
             ? PathKind::Missing
             : PathKind::Other;
}

}  // namespace platform
