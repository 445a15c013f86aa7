// Whether a block of memory could be had, asked of the system without taking it.
#include <windows.h>

#include <cstddef>
#include <limits>

#include "platform/platform.h"

namespace platform {

bool CanReserveAddressSpace(std::uint64_t bytes) noexcept {
  if (bytes == 0) return true;
  if (bytes > static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max())) return false;
  // Reserved only, never committed: it costs address space for a moment and nothing else.
  void* const block = ::VirtualAlloc(nullptr, static_cast<SIZE_T>(bytes), MEM_RESERVE, PAGE_NOACCESS);
  if (block == nullptr) return false;
  ::VirtualFree(block, 0, MEM_RELEASE);
  return true;
}

}  // namespace platform
