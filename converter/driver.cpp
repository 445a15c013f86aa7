/*
 * Runs one conversion from the command line and turns failures into text. RunConverter creates the
 * console and calls Run, which converts one path or prints the usage line, and reports a failed
 * conversion on standard output. That case still ends with result 0. What escapes Run, such as a
 * failure to print, goes to standard error with result 1.
 */
#include "driver.h"

#include <exception>
#include <new>

#include "console_output.h"
#include "exceptions.h"
#include "messages.h"
#include "process_png.h"

namespace dotsmith {
namespace {

platform::NativeString FailureLine(const Exception& failure) {
  platform::NativeString line = platform::FromAscii(failure.ClassName());
  line += platform::FromAscii(": ");
  line += failure.Message();
  return line;
}

// The last resort when even the failure line cannot be printed.
int ReportOnStandardError(std::string_view className, const platform::NativeString& message,
                          platform::NativeStringView programName) {
  platform::NativeString report = platform::FromAscii("Exception ");
  report += platform::FromAscii(className);
  report += platform::FromAscii(" in module ");
  report += programName;
  // No code position is at hand here; the field keeps its form.
  report += platform::FromAscii(" at 00000000.\r\n");
  report += message;
  // "Out of memory" gains a full stop here; an empty message, or one already ending in a full
  // stop, gains none.
  if (!message.empty() && message.back() != '.') report += platform::FromAscii(".");
  report += platform::FromAscii("\r\n\r\n");
  (void)platform::StandardStream(platform::StandardStream::Which::Error).Write(platform::ToErrorConsoleText(report));
  return 1;
}

void Run(const std::vector<platform::NativeString>& arguments, ConsoleOutput& console) {
  try {
    const platform::NativeString* path = nullptr;
    // The first non-empty argument wins and the rest are ignored: "", "a.png", "b.png" converts
    // a.png only.
    for (const platform::NativeString& argument : arguments) {
      if (!argument.empty()) {
        path = &argument;
        break;
      }
    }
    if (path != nullptr) {
      ProcessPNG(*path);
    } else {
      console.WriteLine(platform::FromAscii(messages::kUsage));
    }
  } catch (const Exception& failure) {
    // If this print throws, the handlers beside it do not apply: the new exception leaves Run and
    // is caught in RunConverter.
    console.WriteLine(FailureLine(failure));
  } catch (const std::bad_alloc&) {
    // Memory that cannot be had is a failure of the family like any other.
    console.WriteLine(FailureLine(EOutOfMemory(platform::FromAscii(messages::kOutOfMemory))));
  }
}

}  // namespace

int RunConverter(const std::vector<platform::NativeString>& arguments, platform::NativeStringView programName) {
  ConsoleOutput console;
  try {
    Run(arguments, console);
  } catch (const Exception& failure) {
    // Exception does not derive from std::exception, so it needs this handler of its own.
    return ReportOnStandardError(failure.ClassName(), failure.Message(), programName);
  } catch (const std::exception& failure) {
    return ReportOnStandardError("Exception", platform::FromAscii(failure.what()), programName);
  }
  // Output that is not going to a terminal is only collected until here; without this call it
  // would never be written.
  console.Close();
  return 0;
}

}  // namespace dotsmith
