// Command line, text encoding and system texts on Windows.
#include <windows.h>

#include <memory>

#include "platform/command_line.h"
#include "platform/platform.h"

namespace platform {
namespace {

// The ANSI code page as the program found it at its start.
const UINT kAnsiCodePage = ::GetACP();

std::string ToCodePage(UINT codePage, NativeStringView text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int size = ::WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(codePage, 0, text.data(), length, bytes.data(), size, nullptr, nullptr);
  return bytes;
}

struct LocalFreeDeleter {
  void operator()(wchar_t* text) const noexcept { ::LocalFree(text); }
};

}  // namespace

NativeString FromAscii(std::string_view ascii) {
  return NativeString(ascii.begin(), ascii.end());
}

NativeStringView PathDelimiters() {
  return L"\\:";
}

std::vector<NativeString> CommandLineArguments(int /*argc*/, char** /*argv*/) {
  // The runtime's argv is in the ANSI code page; the UTF-16 line keeps every character.
  std::vector<NativeString> items = dotsmith::SplitCommandLine(::GetCommandLineW());
  if (!items.empty()) items.erase(items.begin());
  return items;
}

NativeString ProgramFileName(int /*argc*/, char** /*argv*/) {
  NativeString path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = static_cast<DWORD>(path.size());
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), size);
    if (length == 0) return L"Dotsmith.exe";
    if (length < size) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const auto delimiter = path.find_last_of(PathDelimiters());
  return delimiter == NativeString::npos ? path : path.substr(delimiter + 1);
}

NativeString SystemErrorText(ErrorCode code) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);  // the API's way to hand back its own buffer
  const std::unique_ptr<wchar_t, LocalFreeDeleter> owned(buffer);
  return length == 0 || buffer == nullptr ? NativeString() : NativeString(buffer, length);
}

NativeString AbsolutePath(NativeStringView path) {
  const NativeString terminated(path);
  NativeString result(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = static_cast<DWORD>(result.size());
    const DWORD length = ::GetFullPathNameW(terminated.c_str(), size, result.data(), nullptr);
    if (length == 0) return {};
    if (length < size) {
      result.resize(length);
      return result;
    }
    result.resize(length);  // the size it needs, its terminator included
  }
}

std::string ToFileText(NativeStringView text) {
  return ToCodePage(kAnsiCodePage, text);
}
std::string ToConsoleText(NativeStringView text) {
  return ToCodePage(::GetConsoleOutputCP(), text);
}
std::string ToErrorConsoleText(NativeStringView text) {
  return ToCodePage(::GetOEMCP(), text);
}

}  // namespace platform
