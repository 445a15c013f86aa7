// The POSIX platform layer: absolute paths from text, the errno mapping onto
// the Windows numbering, interrupted system calls, and the output file's
// creation failures.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "core/failures.h"
#include "dotsmith/text/block_writer.h"
#include "platform/posix/absolute_path.h"
#include "platform/posix/errno_codes.h"
#include "platform/posix/system_calls.h"
#include "tests/support/failure_line.h"
#include "tests/support/run_program.h"

namespace {

TEST(PosixPlatform, JoinAndNormaliseResolvesTheTextAlone) {
  struct Row {
    const char* directory;
    const char* path;
    const char* absolute;
  };
  const Row rows[] = {
      {"/work", "pic.png", "/work/pic.png"},
      {"/work", "./pic.png", "/work/pic.png"},
      {"/work/a", "../pic.png", "/work/pic.png"},
      {"/work", "sub/./deeper/../pic.png", "/work/sub/pic.png"},
      {"/work", "a//b", "/work/a/b"},
      {"/work", "/etc/./x/../pic.png", "/etc/pic.png"},
      {"/", "../../pic.png", "/pic.png"},
      {"/work", "..", "/"},
      {"/work", ".", "/work"},
      {"/work", "sub/", "/work/sub/"},
      {"/work", "missing/../../other/pic.png", "/other/pic.png"},
      {"/work", "name with blanks.png", "/work/name with blanks.png"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(platform::JoinAndNormalise(row.directory, row.path), row.absolute) << row.directory << " + " << row.path;
  }
}

TEST(PosixPlatform, ErrnoMapsOntoTheWindowsNumbering) {
  const std::pair<int, platform::ErrorCode> rows[] = {
      {ENOENT, 2},  {ENOTDIR, 3}, {EMFILE, 4},   {ENFILE, 4},   {EACCES, 5},   {EPERM, 5},
      {EISDIR, 5},  {EBADF, 6},   {ENOMEM, 8},   {EROFS, 19},   {ETXTBSY, 32}, {EEXIST, 80},
      {EINVAL, 87}, {EPIPE, 109}, {ENOSPC, 112}, {EDQUOT, 112}, {EFBIG, 223},  {EIO, 1117},
  };
  for (const auto& [error, code] : rows) EXPECT_EQ(platform::ErrorCodeFromErrno(error), code) << error;
  // Back again for the system's description: each code to the errno that describes it best.
  EXPECT_EQ(platform::ErrnoFromErrorCode(2), ENOENT);
  EXPECT_EQ(platform::ErrnoFromErrorCode(3), ENOENT);
  EXPECT_EQ(platform::ErrnoFromErrorCode(4), EMFILE);
  EXPECT_EQ(platform::ErrnoFromErrorCode(5), EACCES);
  EXPECT_EQ(platform::ErrnoFromErrorCode(112), ENOSPC);
  // An errno without a Windows counterpart keeps its own number, recoverably.
  const platform::ErrorCode foreign = platform::ErrorCodeFromErrno(ENXIO);
  EXPECT_EQ(platform::ErrnoFromErrorCode(foreign), ENXIO);
  EXPECT_EQ(platform::ErrnoFromErrorCode(999999), 0);
}

// One system call as the files and streams make it: repeated while a signal
// interrupts it, its other failures reported by their code.
TEST(PosixPlatform, InterruptedSystemCallsAreRepeated) {
  struct Case {
    std::vector<int> errors;  // the errno of each call; 0: the call moves 5 bytes
    platform::Moved moved;
  };
  const Case cases[] = {
      {{0}, {5, 0}},
      {{EINTR, 0}, {5, 0}},
      {{EINTR, EINTR, EPIPE}, {0, platform::ErrorCodeFromErrno(EPIPE)}},
      {{EAGAIN}, {0, platform::ErrorCodeFromErrno(EAGAIN)}},
  };
  for (const Case& c : cases) {
    std::size_t calls = 0;
    const platform::Moved moved = platform::SystemCall([&]() -> ssize_t {
      const int error = c.errors.at(calls++);
      errno = error;
      return error == 0 ? 5 : -1;
    });
    EXPECT_EQ(moved.bytes, c.moved.bytes) << c.errors.size();
    EXPECT_EQ(moved.error, c.moved.error) << c.errors.size();
    EXPECT_EQ(calls, c.errors.size());
  }
}

platform::ErrorCode CreationFailure(const std::string& path) {
  dotsmith::BlockWriter file(path);
  platform::ErrorCode code = 0;
  const std::string line = testing_support::FailureLine([&] { file.Create(); }, &code);
  if (line != testing_support::kNoFailure) {
    EXPECT_EQ(line, "EInOutError: " + dotsmith::InOutErrorMessage(code, path));
  }
  return code;
}

TEST(PosixPlatform, OutputCreationFailuresGiveTheirCodes) {
  const testing_support::ScratchDirectory scratch;
  const std::string dir = scratch.Path().string();
  testing_support::WriteFile(scratch.Path() / "plain", {1});
  std::filesystem::create_directory(scratch.Path() / "taken.c");
  EXPECT_EQ(CreationFailure(dir + "/nodir/pic.c"), 3U);
  EXPECT_EQ(CreationFailure(dir + "/nodir/deeper/pic.c"), 3U);
  EXPECT_EQ(CreationFailure(dir + "/plain/pic.c"), 3U);  // a file where a directory should be
  EXPECT_EQ(CreationFailure(dir + "/taken.c"), 5U);
  EXPECT_EQ(CreationFailure(dir + "/pic.c"), 0U);
  EXPECT_EQ(dotsmith::InOutErrorMessage(3, dir + "/nodir/pic.c"), "Invalid file name - " + dir + "/nodir/pic.c");
}

}  // namespace
