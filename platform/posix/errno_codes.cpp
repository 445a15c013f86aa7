#include "platform/posix/errno_codes.h"

#include <array>
#include <cerrno>

namespace platform {
namespace {

struct Mapping {
  int error;
  ErrorCode code;
};

// First match wins in both directions, so the errno that best describes a
// Windows code stands first among those sharing it.
constexpr std::array kMappings{
    Mapping{ENOENT, 2},   Mapping{ENOTDIR, 3},  Mapping{EMFILE, 4},  Mapping{ENFILE, 4},         Mapping{EACCES, 5},
    Mapping{EPERM, 5},    Mapping{EISDIR, 5},   Mapping{EROFS, 19},  Mapping{EBADF, 6},          Mapping{ENOMEM, 8},
    Mapping{EXDEV, 17},   Mapping{ETXTBSY, 32}, Mapping{EEXIST, 80}, Mapping{EINVAL, 87},        Mapping{EPIPE, 109},
    Mapping{ENOSPC, 112}, Mapping{EDQUOT, 112}, Mapping{EBUSY, 170}, Mapping{ENAMETOOLONG, 206}, Mapping{EFBIG, 223},
    Mapping{EIO, 1117},   Mapping{ELOOP, 1921},
};

// Errors that Windows has no code for keep their errno under the bit that
// Windows reserves for codes defined outside the system.
constexpr ErrorCode kForeignCodeBit = 0x20000000U;

}  // namespace

ErrorCode ErrorCodeFromErrno(int error) noexcept {
  for (const Mapping& mapping : kMappings) {
    if (mapping.error == error) return mapping.code;
  }
  return kForeignCodeBit | static_cast<ErrorCode>(error);
}

int ErrnoFromErrorCode(ErrorCode code) noexcept {
  if (code == 3) return ENOENT;  // a missing directory reads best as "No such file or directory"
  for (const Mapping& mapping : kMappings) {
    if (mapping.code == code) return mapping.error;
  }
  if ((code & kForeignCodeBit) != 0) return static_cast<int>(code & ~kForeignCodeBit);
  return 0;
}

}  // namespace platform
