#include "platform/file_handle.h"

#include <unistd.h>

namespace platform {

NativeHandle NoHandle() noexcept {
  return -1;
}

void CloseNativeHandle(NativeHandle handle) noexcept {
  // Not retried on EINTR: Linux has released the descriptor by then.
  (void)::close(handle);
}

}  // namespace platform
