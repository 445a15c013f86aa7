#include "core/failures.h"

#include <string>

#include "core/messages.h"

namespace dotsmith {
namespace {

// Replaces each "%s" of an ASCII template with the next argument.
NativeString FormatTemplate(std::string_view text, std::initializer_list<platform::NativeStringView> arguments) {
  NativeString result;
  auto argument = arguments.begin();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's' && argument != arguments.end()) {
      result.append(*argument++);
      ++i;
    } else {
      result.push_back(static_cast<platform::NativeChar>(text[i]));
    }
  }
  return result;
}

}  // namespace

NativeString InOutErrorMessage(platform::ErrorCode code, platform::NativeStringView name) {
  switch (code) {
    case 2:
      return platform::FromAscii("The specified file was not found");
    case 3:
      return FormatTemplate("Invalid file name - %s", {name});
    case 4:
      return platform::FromAscii("Too many open files");
    case 5:
      return platform::FromAscii("File access denied");
    // 100, 101 and 106 are the runtime's own codes: no system call on either system reports
    // them (a full disk gives the system's code), but the table keeps their texts.
    case 100:
      return platform::FromAscii("Read beyond end of file");
    case 101:
      return platform::FromAscii("Disk full");
    case 106:
      return platform::FromAscii("Invalid numeric input");
    default:
      return platform::FromAscii("I/O error " + std::to_string(code));
  }
}

void RaiseInOutError(platform::ErrorCode code, platform::NativeStringView name) {
  throw EInOutError(InOutErrorMessage(code, name), code);
}

NativeString WithoutTrailingBlanksAndFullStops(NativeString text) {
  while (!text.empty() && (static_cast<unsigned>(text.back()) <= 32U || text.back() == '.')) text.pop_back();
  return text;
}

void RaiseOpenError(platform::NativeStringView path, platform::ErrorCode code) {
  const NativeString absolute = platform::AbsolutePath(path);
  const NativeString reason = WithoutTrailingBlanksAndFullStops(platform::SystemErrorText(code));
  throw EFOpenError(FormatTemplate(messages::kOpenFailed, {absolute, reason}));
}

}  // namespace dotsmith
