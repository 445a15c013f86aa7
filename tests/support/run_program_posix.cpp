/*
 * Starts a program in a forked child and collects its two output streams through pipes. The parent
 * prepares the arguments before the fork, drops its own write ends after it, then polls both read
 * ends until each reports its end. Only then does it wait for the child: waiting first could hang,
 * with the child blocked on a full pipe.
 */
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>

#include "platform/file_handle.h"
#include "tests/support/run_program.h"

namespace testing_support {
namespace {

using platform::FileHandle;

struct Pipe {
  FileHandle read;
  FileHandle write;
};

// Both ends closed with the object, also when a later pipe or the fork fails.
Pipe OpenPipe() {
  std::array<int, 2> ends{};
  if (::pipe(ends.data()) != 0) throw std::runtime_error("pipe");
  return {FileHandle(ends[0]), FileHandle(ends[1])};
}

}  // namespace

ProgramResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& directory) {
  return RunProgram(program, arguments, directory, [] {});
}

ProgramResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& directory, const std::function<void()>& beforeStart) {
  Pipe outPipe = OpenPipe();
  Pipe errPipe = OpenPipe();

  std::vector<std::string> argv{program.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  pointers.reserve(argv.size() + 1);
  // The pointers refer into the strings of argv, which must not change or move from here on.
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);

  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    ::dup2(outPipe.write.Get(), STDOUT_FILENO);
    ::dup2(errPipe.write.Get(), STDERR_FILENO);
    // The duplicates on the standard streams remain. A spare write end would keep a pipe open
    // after the program closes its stream.
    for (FileHandle* end : {&outPipe.read, &outPipe.write, &errPipe.read, &errPipe.write})
      *end = FileHandle(platform::NoHandle());
    // Status 126 means the directory could not be entered, 127 that the program could not be
    // started. _exit leaves the exit handlers and buffers copied from the parent alone.
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    beforeStart();
    ::execv(pointers[0], pointers.data());
    ::_exit(127);
  }
  // Only the child writes: the reads below end when it has finished.
  outPipe.write = FileHandle(platform::NoHandle());
  errPipe.write = FileHandle(platform::NoHandle());

  ProgramResult result;
  std::array<FileHandle*, 2> readers{&outPipe.read, &errPipe.read};
  std::array<pollfd, 2> streams{{{outPipe.read.Get(), POLLIN, 0}, {errPipe.read.Get(), POLLIN, 0}}};
  std::array<std::string*, 2> targets{&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    // A signal that interrupts the wait does not end the capture.
    if (::poll(streams.data(), streams.size(), -1) < 0 && errno != EINTR) break;
    for (std::size_t i = 0; i < streams.size(); ++i) {
      // Any event leads to a read, a hang-up too, whose read of 0 bytes marks the end.
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      std::array<char, 4096> buffer{};
      const ssize_t got = ::read(streams[i].fd, buffer.data(), buffer.size());
      if (got > 0) {
        targets[i]->append(buffer.data(), static_cast<std::size_t>(got));
      } else {
        *readers[i] = FileHandle(platform::NoHandle());
        // poll ignores negative descriptors, so the finished stream stays in the array.
        streams[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  // Death by a signal is reported as shells do: signal 9 gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.peakResidentBytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;  // reported in KiB
  return result;
}

}  // namespace testing_support
