// The POSIX platform layer: absolute paths from text, the errno mapping onto
// the Windows numbering, the read and write loops against a scripted kernel,
// and the output file's creation failures.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "absolute_path.h"
#include "errno_codes.h"
#include "exceptions.h"
#include "failures.h"
#include "run_program.h"
#include "system_calls.h"
#include "text/text_file.h"

namespace {

TEST(PosixPlatform, JoinAndNormaliseResolvesTheTextAlone) {
  struct Row {
    const char* directory;
    const char* path;
    const char* absolute;
  };
  // The directories need not exist: missing/.. cancels out as text. A .. at the root stays there,
  // an absolute path ignores the directory, and a trailing slash is kept.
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
  // Several errnos share one code, such as EACCES, EPERM and EISDIR with 5, so the way back has to
  // settle on one of them.
  const std::pair<int, platform::ErrorCode> rows[] = {
      {ENOENT, 2},  {ENOTDIR, 3}, {EMFILE, 4},   {ENFILE, 4},   {EACCES, 5},   {EPERM, 5},
      {EISDIR, 5},  {EBADF, 6},   {ENOMEM, 8},   {EROFS, 19},   {ETXTBSY, 32}, {EEXIST, 80},
      {EINVAL, 87}, {EPIPE, 109}, {ENOSPC, 112}, {EDQUOT, 112}, {EFBIG, 223},  {EIO, 1117},
  };
  for (const auto& [error, code] : rows) EXPECT_EQ(platform::ErrorCodeFromErrno(error), code) << error;
  // Back again for the system's description: each code to the errno that describes it best.
  EXPECT_EQ(platform::ErrnoFromErrorCode(2), ENOENT);
  // Not a round trip: ENOTDIR gives 3, but 3 is described as ENOENT.
  EXPECT_EQ(platform::ErrnoFromErrorCode(3), ENOENT);
  EXPECT_EQ(platform::ErrnoFromErrorCode(4), EMFILE);
  EXPECT_EQ(platform::ErrnoFromErrorCode(5), EACCES);
  EXPECT_EQ(platform::ErrnoFromErrorCode(112), ENOSPC);
  // An errno without a Windows counterpart keeps its own number, recoverably.
  const platform::ErrorCode foreign = platform::ErrorCodeFromErrno(ENXIO);
  // Only the way back is checked, so the number chosen for such an errno is free to change.
  EXPECT_EQ(platform::ErrnoFromErrorCode(foreign), ENXIO);
  // A code that stands for no errno gives 0.
  EXPECT_EQ(platform::ErrnoFromErrorCode(999999), 0);
}

// Stands in for read or write: each call takes the next step of its script,
// either failing with an errno or moving up to `limit` bytes; past the end
// of the script it moves nothing.
class ScriptedCall {
public:
  // A nonzero `error` makes the step fail and `limit` is then unused; {0} is a call that succeeds
  // but moves nothing.
  struct Step {
    std::size_t limit;
    int error = 0;
  };
  explicit ScriptedCall(std::vector<Step> script) : script_(std::move(script)) {}

  ssize_t operator()(std::size_t count) {
    // Calls past the end are not counted, so Calls() is at most the length of the script.
    if (calls_ == script_.size()) return 0;
    const Step step = script_[calls_++];
    if (step.error != 0) {
      // Like the real calls, the reason is left in errno and only -1 is returned, which is where
      // the loops have to look for it.
      errno = step.error;
      return -1;
    }
    // A limit above `count` means a complete transfer: with 7 bytes left, {100} moves 7.
    return static_cast<ssize_t>(std::min(step.limit, count));
  }
  [[nodiscard]] std::size_t Calls() const { return calls_; }

private:
  std::vector<Step> script_;
  std::size_t calls_ = 0;
};

struct TransferCase {
  const char* what;
  std::vector<ScriptedCall::Step> script;
  std::size_t moved;  // bytes the loop reports
  int error;          // errno behind the reported code, 0 for none
  std::size_t calls;
};

TEST(PosixPlatform, WriteLoopRetriesInterruptionsAndContinuesShortWrites) {
  const std::string text = "0123456789";
  // In the first row the ten bytes go out as 3 and then 7, and the two interruptions cost a call
  // each, which makes four. In the last row a write of 0 bytes ends the loop as ENOSPC; repeating
  // it could go on forever.
  const TransferCase cases[] = {
      {"interrupted twice, short once", {{0, EINTR}, {3}, {0, EINTR}, {100}}, 10, 0, 4},
      {"interrupted before a real failure", {{0, EINTR}, {0, EPIPE}}, 0, EPIPE, 2},
      {"failure after a short write", {{4}, {0, EFBIG}}, 4, EFBIG, 2},
      {"a write that takes nothing", {{4}, {0}}, 4, ENOSPC, 2},
  };
  for (const TransferCase& c : cases) {
    ScriptedCall kernel(c.script);
    std::string reached;
    // `reached` collects what the kernel accepted, from the pointer the loop passed. A loop that
    // did not advance after a short write of 4 would send 0123 again, and the comparison below
    // would fail.
    const platform::WriteResult result = platform::WriteFully(text, [&](const void* data, std::size_t count) {
      const ssize_t put = kernel(count);
      if (put > 0) reached.append(static_cast<const char*>(data), static_cast<std::size_t>(put));
      return put;
    });
    EXPECT_EQ(result.written, c.moved) << c.what;
    // Bytes moved before a failure are still reported, so `written` and `error` can both be
    // nonzero.
    EXPECT_EQ(result.error, c.error == 0 ? 0 : platform::ErrorCodeFromErrno(c.error)) << c.what;
    EXPECT_EQ(reached, text.substr(0, c.moved)) << c.what;
    EXPECT_EQ(kernel.Calls(), c.calls) << c.what;
  }
}

TEST(PosixPlatform, ReadLoopRetriesInterruptionsAndFillsTheBuffer) {
  const std::string source = "0123456789";
  // The buffer holds 8 of the source's 10 bytes: the first row reads 3, then 5, and stops without
  // another call because the buffer is full. The other rows keep the 3 bytes they got before the
  // end or the error.
  const TransferCase cases[] = {
      {"interrupted twice, short once", {{0, EINTR}, {3}, {0, EINTR}, {100}}, 8, 0, 4},
      {"end of the file", {{3}, {0}}, 3, 0, 2},
      {"a read error counts as the end", {{3}, {0, EIO}}, 3, 0, 2},
  };
  for (const TransferCase& c : cases) {
    ScriptedCall kernel(c.script);
    std::size_t offset = 0;
    std::vector<std::uint8_t> buffer(8, 0);
    const std::size_t read = platform::ReadFully(buffer, [&](void* data, std::size_t count) {
      const ssize_t got = kernel(count);
      // The source advances by what was delivered, so the buffer matches its start only if the
      // loop also moves its own pointer on by that much.
      if (got > 0) std::memcpy(data, source.data() + offset, static_cast<std::size_t>(got));
      offset += got > 0 ? static_cast<std::size_t>(got) : 0;
      return got;
    });
    EXPECT_EQ(read, c.moved) << c.what;
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(read)), source.substr(0, read))
        << c.what;
    EXPECT_EQ(kernel.Calls(), c.calls) << c.what;
  }
}

// Gives the code with which Create fails, or 0 if it succeeds. The file object is constructed
// outside the try, so an exception from there is not taken for a creation failure.
platform::ErrorCode CreationFailure(const std::string& path) {
  dotsmith::TextFile file(path);
  try {
    file.Create();
  } catch (const dotsmith::EInOutError& failure) {
    // Ties the exception's text to the shared formatter for each failing path; the wording itself
    // is pinned once, at the end of the next test.
    EXPECT_EQ(failure.Message(), dotsmith::InOutErrorMessage(failure.ErrorCode, path));
    return failure.ErrorCode;
  }
  return 0;
}

TEST(PosixPlatform, OutputCreationFailuresGiveTheirCodes) {
  const testing_support::ScratchDirectory scratch;
  const std::string dir = scratch.Path().string();
  // Two obstacles: a file that is later used as a directory, and a directory bearing the name of
  // an output file.
  testing_support::WriteFile(scratch.Path() / "plain", {1});
  std::filesystem::create_directory(scratch.Path() / "taken.c");
  // A missing parent gives 3 here, although ENOENT by itself maps to 2 in the table above. How
  // many levels are missing makes no difference.
  EXPECT_EQ(CreationFailure(dir + "/nodir/pic.c"), 3U);
  EXPECT_EQ(CreationFailure(dir + "/nodir/deeper/pic.c"), 3U);
  EXPECT_EQ(CreationFailure(dir + "/plain/pic.c"), 3U);  // a file where a directory should be
  // The same code that EISDIR has in the table.
  EXPECT_EQ(CreationFailure(dir + "/taken.c"), 5U);
  EXPECT_EQ(CreationFailure(dir + "/pic.c"), 0U);
  EXPECT_EQ(dotsmith::InOutErrorMessage(3, dir + "/nodir/pic.c"), "Invalid file name - " + dir + "/nodir/pic.c");
}

}  // namespace
