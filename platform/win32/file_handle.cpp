/*
 * Marks no handle by INVALID_HANDLE_VALUE, CreateFileW's own failure result, and closes through
 * CloseHandle.
 */
#include "platform/file_handle.h"

#include <windows.h>

namespace platform {

NativeHandle NoHandle() noexcept {
  return INVALID_HANDLE_VALUE;
}

void CloseNativeHandle(NativeHandle handle) noexcept {
  (void)::CloseHandle(handle);
}

}  // namespace platform
