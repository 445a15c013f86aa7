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
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "dotsmith/text/block_writer.h"
#include "dotsmith/text/in_turn_writer.h"
#include "platform/posix/errno_codes.h"
#include "tests/support/run_program.h"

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

// The pieces of `text`, of lengths that vary up to `capacity`, so that chunks
// end anywhere within a block.
dotsmith::TextPieces PiecesOf(const std::string& text, std::size_t capacity) {
  auto starts = std::make_shared<std::vector<std::size_t>>();
  for (std::size_t at = 0, i = 0; at < text.size(); ++i) {
    starts->push_back(at);
    at += std::min(text.size() - at, i * 37 % capacity + 1);
  }
  starts->push_back(text.size());
  return {starts->size() - 1, capacity, [&text, starts](std::size_t i, std::span<char> room) {
            const std::size_t length = (*starts)[i + 1] - (*starts)[i];
            std::memcpy(room.data(), text.data() + (*starts)[i], length);
            return length;
          }};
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

// The two threads that write a long text in turns keep to the same rule: a
// limit anywhere, at a chunk's end, inside a chunk, in the text carried in,
// leaves the whole blocks before it; the failure stops both. Without a
// failure, the text left over is the part after the last whole block.
TEST(BlockWriterBatching, ChunksWrittenInTurnsKeepTheWholeBlocksBeforeTheFailure) {
  const testing_support::ScratchDirectory scratch;
  const std::filesystem::path path = scratch.Path() / "out.c";
  struct TurnCase {
    std::size_t chunkBytes;
    std::size_t capacity;
    std::size_t carried;  // bytes already waiting, less than a block
  };
  constexpr TurnCase kTurnCases[] = {
      {64, 16, 0}, {300, 100, 0}, {1000, 300, 77}, {4096, 1000, 127}, {1 << 20, 50000, 5}};
  const std::string text = Text(40000);
  for (const TurnCase& c : kTurnCases) {
    const std::string carriedIn = text.substr(0, c.carried);
    const std::string rest = text.substr(c.carried);
    const dotsmith::TextPieces pieces = PiecesOf(rest, c.capacity);
    const std::size_t whole = text.size() / kBlock * kBlock;
    for (const std::size_t limit : {std::size_t{0}, kBlock - 1, c.chunkBytes + 1, text.size() / 2, whole - 1, whole}) {
      SCOPED_TRACE("chunk " + std::to_string(c.chunkBytes) + ", capacity " + std::to_string(c.capacity) + ", limit " +
                   std::to_string(limit));
      std::string carry = carriedIn + std::string(kBlock - c.carried, '\0');
      dotsmith::InTurnOutcome outcome{};
      {
        platform::ErrorCode error = 0;
        std::optional<platform::OutputFile> file = platform::OutputFile::Create(path.native(), error);
        ASSERT_TRUE(file.has_value());
        const FileSizeLimit fileLimit(limit);
        outcome = dotsmith::WriteInTurns(*file, 0, std::span(carry), c.carried, pieces, c.chunkBytes);
        (void)file->Close();
      }
      if (whole > limit) {
        EXPECT_EQ(outcome.error, platform::ErrorCodeFromErrno(EFBIG));
        EXPECT_EQ(testing_support::ReadFile(path), text.substr(0, limit / kBlock * kBlock));
      } else {
        EXPECT_EQ(outcome.error, 0U);
        EXPECT_EQ(outcome.written, whole);
        EXPECT_EQ(testing_support::ReadFile(path), text.substr(0, whole));
        EXPECT_EQ(carry.substr(0, outcome.carried), text.substr(whole));
      }
    }
  }
}

// Through the writer: a text long enough for two threads, after header
// lines that leave a part of a block, failing in its middle or not at all.
TEST(BlockWriterBatching, LongTextOfPiecesKeepsTheWholeBlocksBeforeTheFailure) {
  const testing_support::ScratchDirectory scratch;
  const std::filesystem::path path = scratch.Path() / "out.c";
  const std::string header = Text(300);
  const std::string body = Text(dotsmith::BlockWriter::kInTurnsFrom + 3000);
  const std::string closing = "};\r\n";
  const std::string text = header + body + closing;
  for (const std::size_t limit : {std::size_t{200}, std::size_t{3 << 20} + 77, text.size() - 3, text.size()}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    std::optional<platform::ErrorCode> failure;
    try {
      const FileSizeLimit fileLimit(limit);
      dotsmith::BlockWriter file(path.native());
      file.Create();
      file.Write(header);
      file.AppendPieces(PiecesOf(body, 7000));
      file.Write(closing);
      file.Close();
    } catch (const dotsmith::EInOutError& error) {
      failure = error.ErrorCode;
    }
    if (text.size() <= limit) {
      EXPECT_FALSE(failure.has_value());
    } else {
      EXPECT_EQ(failure, platform::ErrorCodeFromErrno(EFBIG));
    }
    EXPECT_EQ(testing_support::ReadFile(path), Expected(text, limit));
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
