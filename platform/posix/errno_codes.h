// errno values translated to the Windows system error numbering that the
// converter's messages are built on, and back for the system's description.
#pragma once

#include "platform/platform.h"

namespace platform {

ErrorCode ErrorCodeFromErrno(int error) noexcept;
int ErrnoFromErrorCode(ErrorCode code) noexcept;

}  // namespace platform
