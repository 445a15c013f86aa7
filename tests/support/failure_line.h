// The failure line a user would read for whatever a piece of code throws:
// one helper in place of try / FAIL / catch blocks, used as
//   EXPECT_EQ(FailureLine([&] { ... }), "EClass: message");
#pragma once

#include <functional>
#include <string>

#include "platform/platform.h"

namespace testing_support {

inline const std::string kNoFailure = "(no failure)";

// The class name, ": " and the message as 8-bit text of the failure that
// `action` throws, a reader fault named as the program names it; kNoFailure
// when it returns. An EInOutError's ErrorCode goes to `code` when given.
std::string FailureLine(const std::function<void()>& action, platform::ErrorCode* code = nullptr);

}  // namespace testing_support
