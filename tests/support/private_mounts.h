// Whether a test can have mounts of its own: a private mount namespace
// (unshare -m) in which it mounts a small tmpfs, gone with the namespace,
// the machine's own mounts never touched.
#pragma once

#include <optional>
#include <string>

namespace testing_support {

// Why such a namespace cannot be made here, for GTEST_SKIP; nothing when it
// can. Not root, unshare or mount missing, or a root that is not a mount
// point (a chroot), whose mounts unshare cannot make private.
std::optional<std::string> WhyNoPrivateMounts();

}  // namespace testing_support
