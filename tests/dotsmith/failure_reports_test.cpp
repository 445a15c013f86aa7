// Failures as a user meets them on a real POSIX system: the line printed,
// the exit status, and what is left of the output file. Refused access is
// shown by running the program as the unprivileged user "nobody", since
// permission bits are no barrier to root.
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/png_builder.h"
#include "tests/support/private_mounts.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Bytes;
using testing_support::PngBuilder;
using testing_support::ProgramResult;
using testing_support::SampleImage;

const fs::path kProgram = DOTSMITH_PROGRAM;
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

const std::string kAccessDenied = "EInOutError: File access denied\r\n";
const std::string kDiskFull = "EInOutError: I/O error 112\r\n";

// In the new process: no stream on descriptor 1.
void CloseStandardOutput() {
  ::close(STDOUT_FILENO);
}

void StandardOutputTo(const char* path) {
  const int fd = ::open(path, O_WRONLY);
  if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) ::_exit(125);
  ::close(fd);
}

// An ordinary user meets permission bits as they are; root becomes "nobody".
void BecomeNobody() {
  if (::geteuid() != 0) return;
  if (::setgroups(0, nullptr) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0) ::_exit(124);
}

void LimitFileSize(rlim_t bytes) {
  const rlimit limit{bytes, bytes};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(123);
}

// A black and white image whose C text is several kilobytes long.
Bytes LargeImage() {
  SampleImage image = SampleImage::Filled(256, 64, 1, 0, 0);
  for (std::uint32_t y = 0; y < 64; ++y)
    for (std::uint32_t x = 0; x < 256; ++x) image.At(x, y) = (x + y) % 3 == 0 ? 1 : 0;
  return PngBuilder::Encode(image);
}

// An image whose text, about 4.6 MB, is long enough for two threads to
// format and write it in turns.
Bytes LongTextImage() {
  SampleImage image = SampleImage::Filled(2048, 3000, 1, 0, 0);
  for (std::uint32_t y = 0; y < 3000; ++y)
    for (std::uint32_t x = 0; x < 2048; ++x) image.At(x, y) = (x * 5 + y * 3) % 7 < 3 ? 1 : 0;
  return PngBuilder::Encode(image);
}

class FailureReport : public ::testing::Test {
protected:
  FailureReport() {
    // Reachable for "nobody" too, and the program with it.
    fs::permissions(scratch_.Path(), fs::perms(0755));
    fs::copy_file(kProgram, Program());
  }

  fs::path Program() const { return scratch_.Path() / "Dotsmith"; }
  fs::path File(const std::string& name) const { return scratch_.Path() / name; }
  void Write(const std::string& name, const Bytes& bytes) const { testing_support::WriteFile(File(name), bytes); }

  ProgramResult Run(
      const std::vector<std::string>& arguments, const std::function<void()>& beforeStart = [] {}) {
    return testing_support::RunProgram(Program(), arguments, scratch_.Path(), beforeStart);
  }

  // Exit status 0, nothing on standard error, and the one line on standard output.
  static void ExpectFailureLine(const ProgramResult& result, const std::string& line) {
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, line);
    EXPECT_EQ(result.err, "");
  }

  // The C text of `png` stored as `name`.png, as a successful run writes it.
  std::string FullText(const std::string& name, const Bytes& png) {
    fs::create_directory(File("reference"));
    Write("reference/" + name + ".png", png);
    const ProgramResult result = Run({"reference/" + name + ".png"});
    EXPECT_EQ(result.out, "");
    return testing_support::ReadFile(File("reference/" + name + ".c"));
  }

  testing_support::ScratchDirectory scratch_;
};

TEST_F(FailureReport, ReaderFailuresArePrintedVerbatimOverTheirLines) {
  Write("first.png", PngBuilder().Chunk("cHRM", Bytes(32, 0)).Data());
  ExpectFailureLine(Run({"first.png"}),
                    "EPNGIHDRNotFirst: This \"Portable Network Graphics\" image is not supported or it might be "
                    "invalid.\r\n(IHDR chunk is not the first)\r\n");

  Bytes data = testing_support::Compress(Bytes(18, 0));
  data[0] = 0x79;
  Write("zlib.png", PngBuilder().Header(8, 2, 8, 0).ImageData(data).End().Data());
  ExpectFailureLine(Run({"zlib.png"}),
                    "EPNGZLIBError: Could not decompress the image because it contains invalid compressed data.\r\n"
                    " Description: data error (-3)\r\n");

  Write("empty.png", {});
  ExpectFailureLine(Run({"empty.png"}),
                    "EPNGInvalidFileHeader: The file being read is not a valid \"Portable Network Graphics\" image "
                    "because it contains an invalid header. This file may be corrupted, try obtaining it again\r\n");
  EXPECT_FALSE(fs::exists(File("empty.c")));
}

TEST_F(FailureReport, OpenFailuresNameTheAbsolutePathAndTheSystemsReason) {
  const std::string dir = scratch_.Path().string();
  fs::create_directory(File("sub"));
  fs::create_directory_symlink(File("sub"), File("link"));
  Write("locked.png", LargeImage());
  fs::permissions(File("locked.png"), fs::perms::none);
  struct Case {
    std::string argument;
    std::function<void()> beforeStart;
    std::string shown;
    std::string reason;
  };
  const Case cases[] = {
      {"pic.png", [] {}, dir + "/pic.png", "No such file or directory"},
      {"./sub/../pic.png", [] {}, dir + "/pic.png", "No such file or directory"},
      {dir + "/sub/./pic.png", [] {}, dir + "/sub/pic.png", "No such file or directory"},
      // Symbolic links stay as written: ".." after one goes back in the text.
      {"link/pic.png", [] {}, dir + "/link/pic.png", "No such file or directory"},
      {"link/../pic.png", [] {}, dir + "/pic.png", "No such file or directory"},
      {"nodir/pic.png", [] {}, dir + "/nodir/pic.png", "No such file or directory"},
      {"sub", [] {}, dir + "/sub", "Permission denied"},
      {"locked.png", BecomeNobody, dir + "/locked.png", "Permission denied"},
  };
  for (const Case& c : cases) {
    const ProgramResult result = Run({c.argument}, c.beforeStart);
    EXPECT_EQ(result.status, 0) << c.argument;
    EXPECT_EQ(result.err, "") << c.argument;
    EXPECT_EQ(result.out, "EFOpenError: Cannot open file \"" + c.shown + "\". " + c.reason + "\r\n") << c.argument;
  }
}

TEST_F(FailureReport, ReadOnlyOutputFileIsRefusedAndKept) {
  Write("art.png", LargeImage());
  Write("art.c", Bytes{'o', 'l', 'd'});
  fs::permissions(File("art.c"), fs::perms(0444));
  ExpectFailureLine(Run({"art.png"}, BecomeNobody), kAccessDenied);
  EXPECT_EQ(testing_support::ReadFile(File("art.c")), "old");
}

TEST_F(FailureReport, DirectoryInTheWayIsRefused) {
  Write("art.png", LargeImage());
  fs::create_directory(File("art.c"));
  ExpectFailureLine(Run({"art.png"}), kAccessDenied);
  ExpectFailureLine(Run({"art.png"}, BecomeNobody), kAccessDenied);
  EXPECT_TRUE(fs::is_directory(File("art.c")));
}

TEST_F(FailureReport, DirectoryWithoutWriteRightIsRefused) {
  fs::create_directory(File("shut"));
  Write("shut/art.png", LargeImage());
  fs::permissions(File("shut"), fs::perms(0555));
  ExpectFailureLine(Run({"shut/art.png"}, BecomeNobody), kAccessDenied);
  EXPECT_FALSE(fs::exists(File("shut/art.c")));
  fs::permissions(File("shut"), fs::perms(0755));  // so that the scratch directory can go
}

TEST_F(FailureReport, OutputPathOfMoreThan259CodeUnitsIsRefusedAfterLoading) {
  // Each name stays below the system's limit for one name. The path is
  // counted as given, relative here, in UTF-16 code units: "\xc3\xa4"
  // (a-umlaut) is two bytes but one unit.
  const std::string directory = std::string(100, 'd') + "/" + std::string(100, 'e');
  fs::create_directories(File(directory));
  std::string umlauts;
  for (int i = 0; i < 53; ++i) umlauts += "\xc3\xa4";
  for (const std::string& stem : {std::string(53, 'n'), umlauts}) {
    const std::string fits = directory + "/" + stem;  // 255 units
    Write(fits + "12.png", LargeImage());             // output of 259 units
    const ProgramResult longest = Run({fits + "12.png"});
    ExpectFailureLine(longest, "");
    EXPECT_TRUE(fs::exists(File(fits + "12.c")));

    Write(fits + "123.png", LargeImage());  // output of 260 units
    ExpectFailureLine(Run({fits + "123.png"}), "EInOutError: Invalid file name - " + fits + "123.c\r\n");
    EXPECT_FALSE(fs::exists(File(fits + "123.c")));

    Write(fits + "123", LargeImage());  // no extension: the output only adds ".c"
    ExpectFailureLine(Run({fits + "123"}), "EInOutError: Invalid file name - " + fits + "123.c\r\n");
    EXPECT_FALSE(fs::exists(File(fits + "123.c")));
  }
}

TEST_F(FailureReport, FullDeviceFailsWithTheSystemsCode) {
  Write("art.png", LargeImage());
  fs::create_symlink("/dev/full", File("art.c"));
  ExpectFailureLine(Run({"art.png"}), kDiskFull);
  // Also when all the text fits in the block that the close hands over.
  Write("dot.png", PngBuilder::Encode(SampleImage::Filled(8, 1, 8, 0, 0)));
  fs::create_symlink("/dev/full", File("dot.c"));
  ExpectFailureLine(Run({"dot.png"}), kDiskFull);
}

TEST_F(FailureReport, FailedWriteLeavesTheWholeBlocksHandedBeforeIt) {
  const std::string full = FullText("art", LargeImage());
  ASSERT_GT(full.size(), 4000U);
  Write("art.png", LargeImage());
  Write("art.c", Bytes(9000, 'x'));  // replaced: its old content is gone
  // Writes beyond 1000 bytes fail; the block that crossed the limit is dropped.
  ExpectFailureLine(Run({"art.png"}, [] { LimitFileSize(1000); }), "EInOutError: I/O error 223\r\n");
  EXPECT_EQ(testing_support::ReadFile(File("art.c")), full.substr(0, 896));
}

TEST_F(FailureReport, FailedWriteInALongTextLeavesTheWholeBlocksHandedBeforeIt) {
  const Bytes png = LongTextImage();
  const std::string full = FullText("long", png);
  ASSERT_GT(full.size(), std::size_t{4} << 20);
  Write("long.png", png);
  // Early in the text, in its middle, and in the last block, which the close hands over.
  for (const std::size_t limit : {(std::size_t{1} << 20) + 77, (std::size_t{3} << 20) + 1000, full.size() - 1}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    ExpectFailureLine(Run({"long.png"}, [limit] { LimitFileSize(limit); }), "EInOutError: I/O error 223\r\n");
    EXPECT_EQ(testing_support::ReadFile(File("long.c")), full.substr(0, limit / 128 * 128));
  }
}

TEST_F(FailureReport, FullFileSystemLeavesTheWholeBlocksHandedBeforeIt) {
  if (const auto reason = testing_support::WhyNoPrivateMounts()) GTEST_SKIP() << *reason;
  const std::string full = FullText("art", LargeImage());
  ASSERT_GT(full.size(), 8192U);
  fs::create_directory(File("mount"));
  Write("art.png", LargeImage());
  // A private mount of 8 KiB of which the copied image takes one page,
  // gone again with the process; what the program left is copied out.
  const std::string script =
      "mount -t tmpfs -o size=8k tmpfs mount || exit 99; cp art.png mount/art.png; "
      "./Dotsmith mount/art.png; status=$?; cp mount/art.c left.c; exit $status";
  const ProgramResult result =
      testing_support::RunProgram("/usr/bin/unshare", {"-m", "/bin/sh", "-c", script}, scratch_.Path());
  if (result.status == 99) GTEST_SKIP() << "this system allows no private mount: " << result.err;
  ExpectFailureLine(result, kDiskFull);
  const std::string left = testing_support::ReadFile(File("left.c"));
  EXPECT_EQ(left.size() % 128, 0U);
  EXPECT_GT(left.size(), 0U);
  EXPECT_EQ(left, full.substr(0, left.size()));
}

TEST_F(FailureReport, ClosedStandardOutputGivesTheReportOnStandardError) {
  const std::string report = "Exception EInOutError in module Dotsmith at 00000000.\r\nI/O error 6.\r\n\r\n";
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"missing.png"}, {}}) {
    const ProgramResult result = Run(arguments, CloseStandardOutput);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, report);
  }
  // The output file takes the descriptor that standard output left free;
  // the failure line must still count as unwritable.
  Write("art.png", LargeImage());
  fs::create_symlink("/dev/full", File("art.c"));
  const ProgramResult late = Run({"art.png"}, CloseStandardOutput);
  EXPECT_EQ(late.status, 1);
  EXPECT_EQ(late.err, report);
  // A success prints nothing, so a missing stream does not matter.
  Write("ok.png", LargeImage());
  const ProgramResult success = Run({"ok.png"}, CloseStandardOutput);
  EXPECT_EQ(success.status, 0);
  EXPECT_EQ(success.err, "");
  EXPECT_TRUE(fs::exists(File("ok.c")));
}

// Redirected standard output goes through a 128-byte buffer: a line that fills
// it hands the block over during its write, and a refused block is a failure
// of the failure line itself; text still buffered at the end is dropped silently.
TEST_F(FailureReport, RedirectedOutputThatRefusesAFullBlockGivesTheReportOnStandardError) {
  Write("bad.png", Bytes{'x'});  // its failure line is longer than one block
  const auto openFailure = [this](const std::string& name) {
    return "EFOpenError: Cannot open file \"" + File(name).string() + "\". No such file or directory\r\n";
  };
  ASSERT_LT(openFailure("").size(), 127U) << "the scratch directory's path is too long for the boundary cases";
  const std::string fillsTheBlock(128 - openFailure("").size(), 'm');  // a line of exactly 128 bytes
  const std::string oneShort = fillsTheBlock.substr(1);

  const auto toFullDevice = [] { StandardOutputTo("/dev/full"); };
  const auto toPipeWithoutReader = [] {
    int ends[2];
    if (::pipe(ends) != 0 || ::dup2(ends[1], STDOUT_FILENO) < 0) ::_exit(125);
    ::close(ends[0]);
    ::close(ends[1]);
  };
  const std::string fullDisk = "Exception EInOutError in module Dotsmith at 00000000.\r\nI/O error 112.\r\n\r\n";
  // EPIPE stands for the Windows code of a pipe that has been ended.
  const std::string brokenPipe = "Exception EInOutError in module Dotsmith at 00000000.\r\nI/O error 109.\r\n\r\n";
  struct Case {
    std::vector<std::string> arguments;
    std::function<void()> beforeStart;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"bad.png"}, toFullDevice, 1, fullDisk},
      {{"bad.png"}, toPipeWithoutReader, 1, brokenPipe},
      {{fillsTheBlock}, toFullDevice, 1, fullDisk},
      {{oneShort}, toFullDevice, 0, ""},
      {{}, toFullDevice, 0, ""},  // the usage line stays in the buffer until the end
      {{}, toPipeWithoutReader, 0, ""},
  };
  for (const Case& c : cases) {
    const std::string argument = c.arguments.empty() ? "(none)" : c.arguments.front();
    const ProgramResult result = Run(c.arguments, c.beforeStart);
    EXPECT_EQ(result.status, c.status) << argument;
    EXPECT_EQ(result.err, c.err) << argument;
  }
  // The same lines reach a pipe that is read, whole.
  ExpectFailureLine(Run({fillsTheBlock}), openFailure(fillsTheBlock));
  ExpectFailureLine(Run({oneShort}), openFailure(oneShort));
}

}  // namespace
