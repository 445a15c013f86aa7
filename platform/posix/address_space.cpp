// Whether a block of memory could be had, asked of the kernel without taking it.
#include <sys/mman.h>

#include <cstddef>
#include <limits>

#include "platform/platform.h"

namespace platform {

bool CanReserveAddressSpace(std::uint64_t bytes) noexcept {
  if (bytes == 0) return true;
  if (bytes > static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max())) return false;
  const auto size = static_cast<std::size_t>(bytes);
  // Inaccessible and unbacked: counted against the address-space limit, but
  // committing no memory and no swap.
  void* const block = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (block == MAP_FAILED) return false;
  ::munmap(block, size);
  return true;
}

}  // namespace platform
