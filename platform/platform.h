// The few services the converter needs from the operating system. One POSIX
// and one Win32 implementation stand behind this header; everything else in
// the project is platform-neutral.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_handle.h"

namespace platform {

#ifdef _WIN32
using NativeChar = wchar_t;  // UTF-16 from the command line to CreateFileW
#else
using NativeChar = char;  // bytes as the kernel hands them over
#endif
using NativeString = std::basic_string<NativeChar>;
using NativeStringView = std::basic_string_view<NativeChar>;

// Widens an ASCII text to the native string type.
NativeString FromAscii(std::string_view ascii);

// Characters that separate directories (and drives) in a path.
NativeStringView PathDelimiters();

// The program's arguments, the program name excluded, as the platform splits them.
std::vector<NativeString> CommandLineArguments(int argc, char** argv);

// The same with each argument whose last part has a wildcard ('*', '?')
// replaced by the names it matches in order, as a POSIX shell does before a
// program starts; Windows leaves that to the program. A pattern that matches
// nothing stays as it was, as in bash. On POSIX the shell has done it.
std::vector<NativeString> CommandLineArgumentsExpanded(int argc, char** argv);

// Whether "/?" asks a program for its help, as on Windows.
#ifdef _WIN32
inline constexpr bool kSlashQuestionMarkAsksForHelp = true;
#else
inline constexpr bool kSlashQuestionMarkAsksForHelp = false;
#endif

// The program's own file name, without its directory.
NativeString ProgramFileName(int argc, char** argv);

// Lets a write to a pipe without reader or beyond the file size limit fail
// with an error code instead of ending the process; call at the start.
#ifdef _WIN32
inline void ReportWriteFailuresAsErrors() noexcept {}  // Windows does so already
#else
void ReportWriteFailuresAsErrors() noexcept;
#endif

// Lets an interrupt, a hang-up, a termination request and a broken pipe
// (POSIX), or Ctrl+C, Ctrl+Break and a closed console (Windows), first remove
// the unfinished files of OutputDestination and then end the process as they
// would have. On POSIX call it after ReportWriteFailuresAsErrors: a reader of
// a pipe that has gone then ends the run, as it ends the other programs of a
// pipeline. A signal that the parent left ignored stays ignored.
void EndCleanlyOnSignals() noexcept;

// Error codes use the Windows system numbering on every platform, so that one
// table of messages serves both builds and a refused access reads alike
// (2 missing file, 3 missing directory, 4 too many open files, 5 access denied, ...).
using ErrorCode = std::uint32_t;

// The system's own description of an error code, untrimmed; empty if it has none.
NativeString SystemErrorText(ErrorCode code);

// What a path names, as far as the system can tell: nothing (also when a
// folder on the way is missing), a folder, or something else.
enum class PathKind { Missing, Folder, Other };
PathKind KindOfPath(const NativeString& path);

// The absolute form of a path, from the text alone; empty when it cannot be formed.
NativeString AbsolutePath(NativeStringView path);

// Whether a block of `bytes` bytes of memory could be had right now: the
// address space is reserved and released at once, nothing is committed.
bool CanReserveAddressSpace(std::uint64_t bytes) noexcept;

// Text for the output file and for standard output, in the platform's 8-bit encoding.
std::string ToFileText(NativeStringView text);
std::string ToConsoleText(NativeStringView text);
std::string ToErrorConsoleText(NativeStringView text);

// What a write reached: the bytes that got through and the error that stopped it.
struct WriteResult {
  std::size_t written;  // bytes that reached the file
  ErrorCode error;      // 0 when all of them did
};

// A file opened for reading, other writers excluded where the system allows it.
class InputFile {
public:
  static std::optional<InputFile> Open(const NativeString& path, ErrorCode& error);
  // Standard input through a handle of its own (a duplicate, closed with the
  // object); nullopt, with the error, when the process has none.
  static std::optional<InputFile> StandardInput(ErrorCode& error);

  // Reads up to buffer.size() bytes; fewer only at the end of the file.
  // A read error counts as the end of the file.
  std::size_t Read(std::span<std::uint8_t> buffer) noexcept;
  // Moves to `offset` bytes from the start; false where the file cannot (a pipe).
  bool Seek(std::uint64_t offset) noexcept;

private:
  explicit InputFile(FileHandle handle) noexcept : handle_(std::move(handle)) {}
  FileHandle handle_;
};

// A file created for writing, replacing an existing one, readable by others meanwhile.
class OutputFile {
public:
  static std::optional<OutputFile> Create(const NativeString& path, ErrorCode& error);

  WriteResult Write(std::string_view bytes) noexcept;
  // Cuts the file back to `size` bytes; used to drop a partly written block.
  void Truncate(std::uint64_t size) noexcept;
  // Closes the file, reporting the close's own error (0 on success).
  ErrorCode Close() noexcept;

private:
  friend class OutputDestination;
  explicit OutputFile(FileHandle handle) noexcept : handle_(std::move(handle)) {}
  FileHandle handle_;
};

// Where a program writes a file it makes, as trusted tools do. An existing
// device, pipe, socket or terminal is written to as it is. Otherwise the
// bytes go to a new file of an unpredictable name in the folder of the file
// to replace (the one a symbolic link leads to), created exclusively, with
// the mode and owner (on Windows the attributes) of the file it replaces, or
// the mode a new file gets; it takes that file's place only with Commit and
// is removed otherwise, also when a signal ends the process (see
// EndCleanlyOnSignals). A file that its mode keeps from writing is refused,
// by root too; so is a folder.
class OutputDestination {
public:
  static std::optional<OutputDestination> Open(const NativeString& path, ErrorCode& error);
  OutputDestination(OutputDestination&& other) noexcept
      : file_(std::move(other.file_)), replacement_(std::exchange(other.replacement_, std::nullopt)) {}
  OutputDestination& operator=(OutputDestination&&) = delete;
  OutputDestination(const OutputDestination&) = delete;
  OutputDestination& operator=(const OutputDestination&) = delete;
  ~OutputDestination() {
    if (replacement_) Abandon();
  }

  WriteResult Write(std::string_view bytes) noexcept { return file_.Write(bytes); }
  // Closes the file and gives it its place; returns the system error, 0 on
  // success, when nothing of the new file is left.
  ErrorCode Commit() noexcept;

private:
  struct Replacement {
    NativeString temporary;  // the new file's name until Commit
    NativeString target;     // the file it takes the place of
    std::size_t slot;        // its place among the pending removals
  };
  OutputDestination(FileHandle handle, std::optional<Replacement> replacement) noexcept
      : file_(std::move(handle)), replacement_(std::move(replacement)) {}
  // Moves the closed new file over its target; returns the system error.
  static ErrorCode TakePlace(const Replacement& replacement) noexcept;
  // Closes and removes the new file.
  void Abandon() noexcept;

  OutputFile file_;
  std::optional<Replacement> replacement_;  // nothing for a device, pipe, socket or terminal
};

// Deletes a file, if it can.
void RemoveFile(const NativeString& path) noexcept;

// A text that is the same for two paths when they lead to the same output
// file, as far as the system tells before the file is written.
NativeString OutputIdentity(const NativeString& path);

// Standard output and standard error as byte sinks.
class StandardStream {
public:
  enum class Which { Output, Error };
  explicit StandardStream(Which which) noexcept;
  // False when the process has no such stream (it was closed before the start).
  bool IsOpen() const noexcept;
  // True when the stream is an interactive terminal or console window.
  bool IsInteractive() const noexcept;
  // Writes all bytes; returns the system error, 0 on success.
  ErrorCode Write(std::string_view bytes) noexcept;

private:
  Which which_;
};

}  // namespace platform
