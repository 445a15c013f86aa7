/*
 * Runs an action and turns what it throws into one line, reader faults first being converted to
 * the program's own exception. EInOutError is caught before its base so that its code can be
 * copied out; exceptions of unrelated types pass through.
 */
#include "tests/support/failure_line.h"

#include "core/exceptions.h"
#include "core/reader_failures.h"
#include "png/stream/fault.h"

namespace testing_support {
namespace {

std::string LineOf(const dotsmith::Exception& failure) {
  return std::string(failure.ClassName()) + ": " + platform::ToFileText(failure.Message());
}

}  // namespace

std::string FailureLine(const std::function<void()>& action, platform::ErrorCode* code) {
  try {
    action();
  } catch (const dotsmith::png::Fault& fault) {
    return LineOf(dotsmith::FailureOf(fault));
  } catch (const dotsmith::EInOutError& failure) {
    if (code != nullptr) *code = failure.ErrorCode;
    return LineOf(failure);
  } catch (const dotsmith::Exception& failure) {
    return LineOf(failure);
  }
  return kNoFailure;
}

}  // namespace testing_support
