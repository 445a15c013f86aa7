// Runs a built program as a user would, capturing what it prints.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct ProgramResult {
  int status = -1;
  std::string out;
  std::string err;
  std::uint64_t peakResidentBytes = 0;  // POSIX: the program's maximum resident set; 0 elsewhere
};

// Starts `program` with `arguments` in `directory` and waits for it.
ProgramResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& directory);

#ifndef _WIN32
// The same, with `beforeStart` run in the new process just before the program
// starts: to close or redirect a stream, lower a limit or drop privileges.
ProgramResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& directory, const std::function<void()>& beforeStart);
#else
// Where the started program's standard output goes: a pipe, a pipe whose
// reader has gone before the start, a file (read back into `out` afterwards)
// or the test process's console (standard error too).
enum class OutputTo { Pipe, PipeWithoutReader, File, Console };

// Starts `program` with exactly `commandLine`, its own name included, as Windows hands it over.
ProgramResult RunCommandLine(const std::filesystem::path& program, const std::wstring& commandLine,
                             const std::filesystem::path& directory, OutputTo where = OutputTo::Pipe);
#endif

// A fresh, empty directory for one test, removed again with the object.
class ScratchDirectory {
public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  ScratchDirectory(ScratchDirectory&&) = delete;
  ScratchDirectory& operator=(ScratchDirectory&&) = delete;
  [[nodiscard]] const std::filesystem::path& Path() const { return path_; }

private:
  std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace testing_support
