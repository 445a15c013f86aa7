/*
 * Starts a program with CreateProcessW and captures its output through pipes or a temporary file,
 * or lets it write to the console. RunProgram builds a quoted command line and hands it to
 * RunCommandLine, which creates the handles, starts the child, closes its own write ends and polls
 * the pipes until both are finished. Only after that does it wait for the exit code and read the
 * file back. The handles are owned by objects, so a throw at any step closes them.
 */
#include <windows.h>

#include <array>
#include <stdexcept>
#include <utility>

#include "tests/support/run_program.h"

namespace testing_support {
namespace {

// Sole owner of a Windows handle: it moves but does not copy, so no handle is closed twice.
class Handle {
public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  ~Handle() { Close(); }
  HANDLE Get() const { return handle_; }
  // For calls that fill in a handle. Use it on an empty object only, since a handle already held
  // would be overwritten without being closed.
  HANDLE* Out() { return &handle_; }
  void Close() {
    // Failed calls leave either null or INVALID_HANDLE_VALUE, depending on the function, and
    // neither may be closed.
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    handle_ = nullptr;
  }

private:
  HANDLE handle_ = nullptr;
};

std::wstring Widen(const std::string& utf8) {
  // The conversion fails for a length of zero, so an empty argument would otherwise be reported as
  // bad UTF-8.
  if (utf8.empty()) return {};
  const int size =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (size <= 0) throw std::runtime_error("argument is not UTF-8: " + utf8);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

// A pipe whose write end the child inherits as one of its standard handles.
struct CapturePipe {
  Handle read;
  Handle write;
  bool open = true;
  CapturePipe() {
    // Makes both ends inheritable; the read end is then taken out again, so that the child does
    // not hold a reader of its own pipe.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!::CreatePipe(read.Out(), write.Out(), &inherit, 0)) throw std::runtime_error("CreatePipe");
    ::SetHandleInformation(read.Get(), HANDLE_FLAG_INHERIT, 0);
  }
  // Takes what is waiting without blocking; false when nothing was.
  bool Drain(std::string& into) {
    if (!open) return false;
    DWORD waiting = 0;
    // The peek fails once the last write end is closed and the pipe is empty, which is how the end
    // of output is noticed.
    if (!::PeekNamedPipe(read.Get(), nullptr, 0, nullptr, &waiting, nullptr)) {
      open = false;  // the child's end is closed and everything was read
      return false;
    }
    if (waiting == 0) return false;
    // Asks for no more than is already waiting, so the read returns at once.
    std::string buffer(waiting, '\0');
    DWORD got = 0;
    if (!::ReadFile(read.Get(), buffer.data(), waiting, &got, nullptr)) {
      open = false;
      return false;
    }
    into.append(buffer, 0, got);
    return true;
  }
};

// A temporary file the child inherits as its standard output, removed when closed.
Handle OutputFile() {
  std::wstring directory(MAX_PATH + 1, L'\0');
  // Cuts the buffer to the length returned; a failed call returns 0 and leaves the directory
  // empty, which is tested below.
  directory.resize(::GetTempPathW(static_cast<DWORD>(directory.size()), directory.data()));
  std::wstring name(MAX_PATH + 1, L'\0');
  if (directory.empty() || ::GetTempFileNameW(directory.c_str(), L"out", 0, name.data()) == 0)
    throw std::runtime_error("GetTempFileNameW");
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // GetTempFileNameW has already created the file to reserve its name, so it is opened again with
  // CREATE_ALWAYS. The file vanishes with its last handle, so its contents must be read before
  // this one is closed.
  Handle file(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (file.Get() == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create the output file");
  return file;
}

// The child wrote through the same open file and moved its shared position to the end, so reading
// starts with a rewind. Call it only after the child has exited.
std::string ReadBack(HANDLE file) {
  ::SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  std::string text;
  std::array<char, 4096> buffer{};
  DWORD got = 0;
  while (::ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got > 0)
    text.append(buffer.data(), got);
  return text;
}

Handle ConsoleOutput() {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // CONOUT$ names the console itself, even when the test's own standard output is redirected.
  Handle console(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr));
  if (console.Get() == INVALID_HANDLE_VALUE) throw std::runtime_error("the test process has no console");
  return console;
}

}  // namespace

ProgramResult RunCommandLine(const std::filesystem::path& program, const std::wstring& commandLine,
                             const std::filesystem::path& directory, OutputTo where) {
  CapturePipe out;
  CapturePipe err;
  Handle file;
  Handle console;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  // The child gets no standard input.
  startup.hStdInput = nullptr;
  startup.hStdOutput = out.write.Get();
  startup.hStdError = err.write.Get();
  if (where == OutputTo::PipeWithoutReader) {
    // Closed before the start, so even the child's first write finds no reader. Marking the pipe
    // as not open keeps the loop below from waiting for it.
    out.read.Close();
    out.open = false;
  } else if (where == OutputTo::File) {
    file = OutputFile();
    startup.hStdOutput = file.Get();
  } else if (where == OutputTo::Console) {
    console = ConsoleOutput();
    startup.hStdOutput = console.Get();
    startup.hStdError = console.Get();
  }

  std::wstring line = commandLine;  // CreateProcessW may write into it
  PROCESS_INFORMATION process{};
  const std::wstring application = std::filesystem::path(program).make_preferred().wstring();
  // Inheritance is on, so the child receives every inheritable handle, including pipe ends it does
  // not use as standard streams.
  if (!::CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        directory.wstring().c_str(), &startup, &process))
    throw std::runtime_error("CreateProcessW failed for " + program.string() + ": " + std::to_string(::GetLastError()));
  const Handle processHandle(process.hProcess);
  const Handle threadHandle(process.hThread);
  // While the parent held a write end, the pipes would never report their end and the loop below
  // would not finish.
  out.write.Close();
  err.write.Close();

  // Both pipes are read as data arrives, so a child that fills one never blocks.
  ProgramResult result;
  while (out.open || err.open) {
    const bool gotOut = out.Drain(result.out);
    const bool gotErr = err.Drain(result.err);
    // Rests only when both pipes were idle, so steady output is read without delay.
    if (!gotOut && !gotErr) ::Sleep(1);
  }
  ::WaitForSingleObject(processHandle.Get(), INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(processHandle.Get(), &status);
  // Codes above the int range turn negative: an access violation, 0xC0000005, reads as
  // -1073741819.
  result.status = static_cast<int>(status);
  if (where == OutputTo::File) result.out = ReadBack(file.Get());
  return result;
}

ProgramResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& directory) {
  // Each argument in double quotes: the converter's own splitting rule has no escape character.
  std::wstring line = L"\"" + std::filesystem::path(program).make_preferred().wstring() + L"\"";
  for (const std::string& argument : arguments) {
    // A quote inside an argument would end it early, so it is refused. Spaces are fine: a b is
    // passed as "a b", and an empty argument as "".
    if (argument.find('"') != std::string::npos) throw std::invalid_argument("a double quote cannot be passed");
    line += L" \"" + Widen(argument) + L"\"";
  }
  return RunCommandLine(program, line, directory);
}

}  // namespace testing_support
