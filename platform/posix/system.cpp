// Command line, text encoding and system texts on POSIX systems.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <system_error>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/absolute_path.h"
#include "platform/posix/errno_codes.h"

namespace platform {

void ReportWriteFailuresAsErrors() noexcept {
  (void)std::signal(SIGPIPE, SIG_IGN);
  (void)std::signal(SIGXFSZ, SIG_IGN);
}

NativeString FromAscii(std::string_view ascii) {
  return NativeString(ascii);
}

NativeStringView PathDelimiters() {
  return "/";
}

std::vector<NativeString> CommandLineArguments(int argc, char** argv) {
  std::vector<NativeString> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

std::vector<NativeString> CommandLineArgumentsExpanded(int argc, char** argv) {
  return CommandLineArguments(argc, argv);
}

NativeString ProgramFileName(int argc, char** argv) {
  if (argc < 1 || argv[0] == nullptr) return "Dotsmith";
  const std::string_view path(argv[0]);
  const auto slash = path.find_last_of('/');
  return NativeString(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

NativeString SystemErrorText(ErrorCode code) {
  const int error = ErrnoFromErrorCode(code);
  if (error == 0) return {};
  // The C++ library's own text for an errno, whichever C library lies below.
  return std::system_category().message(error);
}

NativeString AbsolutePath(NativeStringView path) {
  std::vector<char> directory(4096);
  while (::getcwd(directory.data(), directory.size()) == nullptr) {
    // Without the current directory only an absolute path can be formed.
    if (errno != ERANGE) return !path.empty() && path.front() == '/' ? JoinAndNormalise("/", path) : NativeString();
    directory.resize(directory.size() * 2);
  }
  return JoinAndNormalise(directory.data(), path);
}

// Bytes pass through unchanged: the terminal or the file decides how to show them.
std::string ToFileText(NativeStringView text) {
  return std::string(text);
}
std::string ToConsoleText(NativeStringView text) {
  return std::string(text);
}
std::string ToErrorConsoleText(NativeStringView text) {
  return std::string(text);
}

}  // namespace platform
