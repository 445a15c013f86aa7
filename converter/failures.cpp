/*
 * Turns error codes and values into message texts and throws the matching failure classes. The
 * Raise functions build the whole message first and then throw, so they never return to the
 * caller. Templates and fixed texts are ASCII and are widened to native characters, while paths
 * and system texts are inserted as they are.
 */
#include "failures.h"

#include <array>
#include <string>

#include "messages.h"

namespace dotsmith {
namespace {

// Replaces each "%s" of an ASCII template with the next argument.
NativeString FormatTemplate(std::string_view text, std::initializer_list<platform::NativeStringView> arguments) {
  NativeString result;
  auto argument = arguments.begin();
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Inserted text is not scanned again, so a file name containing "%s" stays intact. A "%s" with
    // no argument left is copied literally, as is a lone "%" at the end.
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
      // The only text that uses the name; for the other codes callers may pass an empty one.
      return FormatTemplate("Invalid file name - %s", {name});
    case 4:
      return platform::FromAscii("Too many open files");
    case 5:
      return platform::FromAscii("File access denied");
    case 100:
      return platform::FromAscii("Read beyond end of file");
    case 101:
      return platform::FromAscii("Disk full");
    case 106:
      return platform::FromAscii("Invalid numeric input");
    default:
      // Codes without a text of their own show their number: the console's invalid handle, 6,
      // gives "I/O error 6".
      return platform::FromAscii("I/O error " + std::to_string(code));
  }
}

void RaiseInOutError(platform::ErrorCode code, platform::NativeStringView name) {
  throw EInOutError(InOutErrorMessage(code, name), code);
}

std::string_view ZlibResultDescription(int result) {
  static constexpr std::array<std::string_view, 9> kDescriptions{"incompatible version (-6)",
                                                                 "buffer error (-5)",
                                                                 "insufficient memory (-4)",
                                                                 "data error (-3)",
                                                                 "stream error (-2)",
                                                                 "file error (-1)",
                                                                 "(0)",
                                                                 "stream end (1)",
                                                                 "need dictionary (2)"};
  // Shifts the lowest code, -6, to index 0, so the order of the table matters: -3 becomes 3, "data
  // error (-3)". Codes such as -7 or 3 fall outside and give an empty view.
  const int index = result + 6;
  if (index < 0 || index >= static_cast<int>(kDescriptions.size())) return {};
  return kDescriptions[static_cast<std::size_t>(index)];
}

void RaiseZlibError(int result) {
  std::string message(messages::kZlibError);
  // For a code outside the table nothing is appended, and the message ends after "Description: ".
  message.append(ZlibResultDescription(result));
  Raise<EPNGZLIBError>(message);
}

NativeString SysErrorMessage(platform::ErrorCode code) {
  return WithoutTrailingBlanksAndFullStops(platform::SystemErrorText(code));
}

// Takes blanks, control characters and full stops off the end in any mixture: "Access is
// denied.\r\n" becomes "Access is denied". A text made only of these becomes empty.
NativeString WithoutTrailingBlanksAndFullStops(NativeString text) {
  while (!text.empty() && (static_cast<unsigned>(text.back()) <= 32U || text.back() == '.')) text.pop_back();
  return text;
}

NativeString ExpandFileName(platform::NativeStringView path) {
  return platform::AbsolutePath(path);
}

void RaiseOpenError(platform::NativeStringView path, platform::ErrorCode code) {
  // Both strings are named locals because FormatTemplate receives only views of them, which must
  // stay valid until the message is built.
  const NativeString absolute = ExpandFileName(path);
  const NativeString reason = SysErrorMessage(code);
  throw EFOpenError(FormatTemplate(messages::kOpenFailed, {absolute, reason}));
}

}  // namespace dotsmith
