#include "failure_line.h"

#include "exceptions.h"
#include "png/fault.h"
#include "reader_failures.h"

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
