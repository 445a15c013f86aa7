#include "tests/support/private_mounts.h"

#include <unistd.h>

#include "tests/support/run_program.h"

namespace testing_support {
namespace {

std::optional<std::string> Probe() {
  if (::geteuid() != 0) return "mounting a file system needs root";
  for (const char* tool : {"/usr/bin/unshare", "/bin/sh", "/bin/mount"}) {
    if (::access(tool, X_OK) != 0) return std::string(tool) + " is missing (util-linux, mount)";
  }
  const ScratchDirectory scratch;
  // unshare makes every mount of the new namespace private first and fails where it cannot.
  const ProgramResult result =
      RunProgram("/usr/bin/unshare", {"-m", "/bin/sh", "-c", "mount -t tmpfs -o size=4k tmpfs ."}, scratch.Path());
  if (result.status != 0) return "this system allows no private mount: " + result.err;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> WhyNoPrivateMounts() {
  static const std::optional<std::string> reason = Probe();
  return reason;
}

}  // namespace testing_support
