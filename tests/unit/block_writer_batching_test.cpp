// The writer collects 128-byte blocks into large batches. That must not be
// observable: when the file cannot take everything, it holds exactly the
// whole blocks handed to it before the failure, as if each block had been
// written on its own, and the failure is raised once with the system's code.
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "exceptions.h"
#include "posix/errno_codes.h"
#include "run_program.h"
#include "text/block_writer.h"

namespace {

constexpr std::size_t kBlock = dotsmith::BlockWriter::kBlockSize;

std::string Text(std::size_t length) {
  std::string text(length, ' ');
  for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('!' + (i * 7 + i / 131) % 90);
  return text;
}

// Hands `text` to a writer in uneven pieces, through both ways the converter
// uses (copied in, and formatted in place), then closes it.
// Returns the failure's code, if one was raised; at most one can be, as the
// first ends the writing.
std::optional<platform::ErrorCode> WriteAll(const std::filesystem::path& path, const std::string& text,
                                            std::size_t batchBlocks) {
  try {
    dotsmith::BlockWriter file(path.native(), batchBlocks);
    file.Create();
    std::size_t at = 0;
    for (std::size_t piece = 1; at < text.size(); piece = piece * 3 % 1000 + 1) {
      const std::size_t count = std::min(piece, text.size() - at);
      if (piece % 2 == 0) {
        file.Write(std::string_view(text).substr(at, count));
      } else {
        file.AppendFormatted(count, [&](std::span<char> room) {
          std::memcpy(room.data(), text.data() + at, count);
          return count;
        });
      }
      at += count;
    }
    file.Close();
  } catch (const dotsmith::EInOutError& failure) {
    return failure.ErrorCode;
  }
  return std::nullopt;
}

// What the file must hold afterwards when it can take `capacity` bytes.
std::string Expected(const std::string& text, std::size_t capacity) {
  return text.size() <= capacity ? text : text.substr(0, capacity / kBlock * kBlock);
}

struct Case {
  std::size_t capacity;  // bytes the file accepts
  std::size_t length;    // bytes of text handed to it
  std::size_t batchBlocks;
};

// Every case at a boundary: limits on and off block edges, text that fits
// exactly, ends in a partial block past the limit, spans several batches.
constexpr Case kCases[] = {
    {1000, 5000, 8192},
    {1000, 1000, 8192},
    {1000, 999, 8192},
    {1024, 1100, 8192},
    {1050, 1100, 8192},
    {1000, 5000, 3},
    {40000, 100000, 5},
    {4096, 4096 + 1, 1},
    {3 * kBlock, 3 * kBlock + 50, 2},
    {(1 << 20) + 77, 3 << 20, 8192},
    {0, 10, 8192},
};

// A file size limit for this process: writes past it fail with EFBIG.
class FileSizeLimit {
public:
  explicit FileSizeLimit(std::size_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = signal(SIGXFSZ, SIG_IGN);  // the error, not the signal, is wanted
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
  rlimit saved_{};
  sighandler_t previous_;
};

TEST(BlockWriterBatching, FileThatTakesOnlySoManyBytesKeepsTheWholeBlocksBeforeTheFailure) {
  const testing_support::ScratchDirectory scratch;
  for (const Case& c : kCases) {
    SCOPED_TRACE("capacity " + std::to_string(c.capacity) + ", length " + std::to_string(c.length) + ", batch " +
                 std::to_string(c.batchBlocks));
    const std::filesystem::path path = scratch.Path() / "out.c";
    const std::string text = Text(c.length);
    std::optional<platform::ErrorCode> failure;
    {
      const FileSizeLimit limit(c.capacity);
      failure = WriteAll(path, text, c.batchBlocks);
    }
    if (c.length <= c.capacity) {
      EXPECT_FALSE(failure.has_value());
    } else {
      EXPECT_EQ(failure, platform::ErrorCodeFromErrno(EFBIG));
    }
    EXPECT_EQ(testing_support::ReadFile(path), Expected(text, c.capacity));
  }
}

// A real full file system: a small tmpfs, which needs root.
TEST(BlockWriterBatching, FullFileSystemKeepsTheWholeBlocksBeforeTheFailure) {
  const testing_support::ScratchDirectory scratch;
  constexpr std::size_t kCapacity = std::size_t{64} * 1024;
  if (::mount("tmpfs", scratch.Path().c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
  }
  struct Unmount {
    const char* at;
    ~Unmount() { ::umount(at); }
  } unmount{scratch.Path().c_str()};

  for (const std::size_t length : {kCapacity, kCapacity + 1, 5 * kCapacity + 77}) {
    for (const std::size_t batchBlocks : {std::size_t{7}, std::size_t{8192}}) {
      SCOPED_TRACE("length " + std::to_string(length) + ", batch " + std::to_string(batchBlocks));
      const std::filesystem::path path = scratch.Path() / "out.c";
      const std::string text = Text(length);
      const std::optional<platform::ErrorCode> failure = WriteAll(path, text, batchBlocks);
      if (length <= kCapacity) {
        EXPECT_FALSE(failure.has_value());
      } else {
        EXPECT_EQ(failure, platform::ErrorCodeFromErrno(ENOSPC));
      }
      EXPECT_EQ(testing_support::ReadFile(path), Expected(text, kCapacity));
      std::filesystem::remove(path);
    }
  }
}

// /dev/full takes nothing: one failure, whichever call meets it first.
TEST(BlockWriterBatching, FullDeviceThroughASymbolicLinkFailsOnce) {
  const testing_support::ScratchDirectory scratch;
  const std::filesystem::path link = scratch.Path() / "full.c";
  std::filesystem::create_symlink("/dev/full", link);
  for (const std::size_t length : {std::size_t{1}, kBlock, std::size_t{3 << 20}}) {
    SCOPED_TRACE("length " + std::to_string(length));
    EXPECT_EQ(WriteAll(link, Text(length), 8192), platform::ErrorCodeFromErrno(ENOSPC));
  }
}

}  // namespace
