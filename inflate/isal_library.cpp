#include "inflate/isal_library.h"

#include <dlfcn.h>
#include <isa-l/igzip_lib.h>

#include <cstring>
#include <type_traits>

namespace dotsmith::inflate {
namespace {

// A function of the library by its name, of the type the header declares.
template <class Function>
Function Find(void* handle, const char* name) {
  // POSIX guarantees that an object pointer from dlsym converts to a function pointer.
  return reinterpret_cast<Function>(dlsym(handle, name));  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
}

}  // namespace

void IsalLibrary::Closer::operator()(void* handle) const noexcept {
  dlclose(handle);
}

std::optional<IsalLibrary> IsalLibrary::Load(const char* soname) {
  static_assert(std::is_same_v<InflateInitFunction, decltype(&isal_inflate_init)>);
  static_assert(std::is_same_v<InflateFunction, decltype(&isal_inflate)>);
  if (std::strchr(soname, '/') != nullptr) return std::nullopt;
  // Every symbol bound now: a library that lacks one fails here, not in the middle of an image.
  std::unique_ptr<void, Closer> handle(dlopen(soname, RTLD_NOW | RTLD_LOCAL));
  if (!handle) return std::nullopt;
  const auto inflateInit = Find<InflateInitFunction>(handle.get(), "isal_inflate_init");
  const auto inflate = Find<InflateFunction>(handle.get(), "isal_inflate");
  if (inflateInit == nullptr || inflate == nullptr) return std::nullopt;
  return IsalLibrary(std::move(handle), inflateInit, inflate);
}

std::optional<IsalLibrary> SystemIsal() {
  return IsalLibrary::Load(DOTSMITH_ISAL_SONAME);
}

}  // namespace dotsmith::inflate
