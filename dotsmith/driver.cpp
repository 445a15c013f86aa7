#include "dotsmith/driver.h"

#include <algorithm>
#include <exception>
#include <new>

#include "core/exceptions.h"
#include "core/messages.h"
#include "dotsmith/console_output.h"
#include "dotsmith/process_png.h"

namespace dotsmith {
namespace {

platform::NativeString FailureLine(const Exception& failure) {
  platform::NativeString line = platform::FromAscii(failure.ClassName());
  line += platform::FromAscii(": ");
  line += failure.Message();
  return line;
}

// Standard error, as it was at the start of the run: a descriptor that was
// missing then may belong to the output file by the time of a report.
class ErrorStream {
public:
  ErrorStream() : stream_(platform::StandardStream::Which::Error), open_(stream_.IsOpen()) {}
  void Write(const platform::NativeString& text) {
    if (open_) (void)stream_.Write(platform::ToErrorConsoleText(text));
  }

private:
  platform::StandardStream stream_;
  bool open_;
};

// The last resort when even the failure line cannot be printed.
int ReportOnStandardError(ErrorStream& errors, std::string_view className, const platform::NativeString& message,
                          platform::NativeStringView programName) {
  platform::NativeString report = platform::FromAscii("Exception ");
  report += platform::FromAscii(className);
  report += platform::FromAscii(" in module ");
  report += programName;
  // A thrown failure has no faulting instruction to point at; the field keeps its form.
  report += platform::FromAscii(" at 00000000.\r\n");
  report += message;
  if (!message.empty() && message.back() != '.') report += platform::FromAscii(".");
  report += platform::FromAscii("\r\n\r\n");
  errors.Write(report);
  return 1;
}

void Run(const std::vector<platform::NativeString>& arguments, ConsoleOutput& console) {
  try {
    const auto path = std::ranges::find_if(arguments, [](const auto& argument) { return !argument.empty(); });
    if (path != arguments.end()) {
      ProcessPNG(*path);
    } else {
      console.WriteLine(platform::FromAscii(messages::kUsage));
    }
  } catch (const Exception& failure) {
    console.WriteLine(FailureLine(failure));
  } catch (const std::bad_alloc&) {
    // Memory that cannot be had is a failure of the family like any other.
    console.WriteLine(FailureLine(EOutOfMemory(platform::FromAscii(messages::kOutOfMemory))));
  }
}

}  // namespace

int RunConverter(const std::vector<platform::NativeString>& arguments, platform::NativeStringView programName) {
  ErrorStream errors;
  ConsoleOutput console;
  try {
    Run(arguments, console);
  } catch (const Exception& failure) {
    return ReportOnStandardError(errors, failure.ClassName(), failure.Message(), programName);
  } catch (const std::bad_alloc&) {
    return ReportOnStandardError(errors, "EOutOfMemory", platform::FromAscii(messages::kOutOfMemory), programName);
  } catch (const std::exception& failure) {
    return ReportOnStandardError(errors, "Exception", platform::FromAscii(failure.what()), programName);
  }
  console.Close();
  return 0;
}

}  // namespace dotsmith
