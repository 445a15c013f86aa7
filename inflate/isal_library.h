// ISA-L's inflate, loaded from the system only once an image large enough
// for the fast inflater needs it: small images, the most common, then never
// pay for mapping and relocating the library at start-up.
#pragma once

#include <memory>
#include <optional>
#include <utility>

struct inflate_state;

namespace dotsmith::inflate {

class IsalLibrary {
public:
  // ISA-L from the library `soname`, looked up on the system's library path
  // (a name with a folder in it is refused); none when it cannot be loaded
  // or lacks one of the functions.
  static std::optional<IsalLibrary> Load(const char* soname);

  void InflateInit(inflate_state* state) const { inflateInit_(state); }
  [[nodiscard]] int Inflate(inflate_state* state) const { return inflate_(state); }

private:
  struct Closer {
    void operator()(void* handle) const noexcept;
  };
  using InflateInitFunction = void (*)(inflate_state*);
  using InflateFunction = int (*)(inflate_state*);

  IsalLibrary(std::unique_ptr<void, Closer> handle, InflateInitFunction inflateInit, InflateFunction inflate)
      : handle_(std::move(handle)), inflateInit_(inflateInit), inflate_(inflate) {}

  std::unique_ptr<void, Closer> handle_;
  InflateInitFunction inflateInit_;
  InflateFunction inflate_;
};

// The system's ISA-L, the one whose header the build used; none when the
// system has none, and zlib inflates everything. Each call loads it anew and
// the library is unmapped when the last one goes, so that an image which
// zlib decodes again after all has the memory it would have had alone.
std::optional<IsalLibrary> SystemIsal();

}  // namespace dotsmith::inflate
