// What dotpack does with each kind of output path: clashing outputs of one
// run, files it replaces (mode, owner, links, read-only), names planted
// where a temporary once was predictable, devices, pipes and standard
// output, and signals in the middle of a conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/png_builder.h"
#include "tests/support/run_program.h"
#include "tests/support/system_text.h"
#ifndef _WIN32
#include "tests/support/private_mounts.h"
#endif

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>
#endif

namespace {

namespace fs = std::filesystem;
using testing_support::Bytes;
using testing_support::PngBuilder;
using testing_support::ProgramResult;
using testing_support::SampleImage;

// Stripes of set and clear pixels, `width` by `height`, one bit deep.
Bytes StripedImage(std::uint32_t width, std::uint32_t height) {
  SampleImage image = SampleImage::Filled(width, height, 1, 0, 0);
  // Each row shifts the pattern, so the stripes slant: row 0 sets x = 0, 1, 5, 6 and so on, while
  // row 1 adds 2 to x before the remainder and sets x = 3, 4, 8, 9.
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) image.At(x, y) = (x + 2 * y) % 5 < 2 ? 1 : 0;
  return PngBuilder::Encode(image);
}

// Gives each test a fresh scratch directory holding its own copy of the program. Runs start inside
// that directory, so arguments are short relative names and the expected messages can be compared
// to the letter, with no machine-specific path in them.
class OutputTargets : public ::testing::Test {
protected:
  OutputTargets() {
    // Reachable for another user too, and the program with it.
    fs::permissions(Dir(), fs::perms(0755));
    // The copy sits among the files under test, which is why Entries has to leave it out. With the
    // folder at 0755, another user can enter it and run the copy but cannot create anything beside
    // it; the pipe test relies on that.
    fs::copy_file(DOTPACK_PROGRAM, Program());
  }

  [[nodiscard]] fs::path Program() const { return Dir() / "dotpack"; }
  [[nodiscard]] const fs::path& Dir() const { return scratch_.Path(); }
  void Write(const fs::path& name, const std::string& text) {
    testing_support::WriteFile(Dir() / name, Bytes(text.begin(), text.end()));
  }
  // A width of 21 is no multiple of eight: at one bit per pixel a row takes two whole bytes and
  // five bits of a third. Expected uses the same image, so its text can be compared with what a
  // test's run wrote.
  void WriteImage(const fs::path& name) { testing_support::WriteFile(Dir() / name, StripedImage(21, 5)); }
  [[nodiscard]] std::string Read(const fs::path& name) const { return testing_support::ReadFile(Dir() / name); }

  ProgramResult Run(const std::vector<std::string>& arguments) {
    return testing_support::RunProgram(Program(), arguments, Dir());
  }
#ifndef _WIN32
  // The hook is for state that a started program inherits: the umask, a pending alarm, the user
  // and group ids.
  ProgramResult Run(const std::vector<std::string>& arguments, const std::function<void()>& beforeStart) {
    return testing_support::RunProgram(Program(), arguments, Dir(), beforeStart);
  }
#endif

  // The names in `folder` of the scratch directory, the program's copy left out.
  [[nodiscard]] std::vector<std::string> Entries(const fs::path& folder = {}) const {
    std::vector<std::string> names;
    // Names starting with a dot are listed too, so a leftover temporary shows up in the exact
    // comparisons the tests make. The program is matched by its full path, so a file of that name
    // in a subfolder would still be listed.
    for (const auto& entry : fs::directory_iterator(Dir() / folder)) {
      if (entry.path() != Program()) names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no specified order; the expected lists in the tests are written in
    // sorted order.
    std::sort(names.begin(), names.end());
    return names;
  }

  // The text a plain run writes for the image of WriteImage, under `name`.
  std::string Expected(const std::string& name) {
    // The reference run gets a folder of its own so that it cannot touch the files a test has set
    // up. The folder is removed again before returning, otherwise it would appear in later Entries
    // comparisons.
    const fs::path folder = Dir() / "reference";
    fs::create_directories(folder);
    testing_support::WriteFile(folder / (name + ".png"), StripedImage(21, 5));
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so does not
    // compile in a function that returns a string.
    EXPECT_EQ(testing_support::RunProgram(Program(), {name + ".png"}, folder).status, 0);
    std::string text = testing_support::ReadFile(folder / (name + ".c"));
    fs::remove_all(folder);
    return text;
  }

private:
  testing_support::ScratchDirectory scratch_;
};

TEST_F(OutputTargets, TwoInputsThatWouldWriteOneFileAreRefusedBeforeAnythingIsWritten) {
  for (const char* name : {"a.png", "a", "my-logo.png", "my_logo.png", "logo.png", "a_map.png"}) WriteImage(name);
  fs::create_directory(Dir() / "sub");
  WriteImage("sub/a.png");
  // The shared end of the messages about two inputs. The last two cases concern one image whose
  // output and header coincide, so they carry advice of their own.
  const std::string advice = "; give them different names or convert them in two runs\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  // Clashes are judged by what would be written, not by how the inputs are spelled: a dash becomes
  // an underscore in my_logo.h, --name gives both images the same name, and sub/../a.png leads
  // back to a.png. On standard output no file name can clash, so there the array names count
  // instead.
  const std::vector<Case> cases{
      {{"a.png", "a"}, "dotpack: a.png and a: both would write a.c" + advice},
      {{"--header", "my-logo.png", "my_logo.png"},
       "dotpack: my-logo.png and my_logo.png: both would write my_logo.h" + advice},
      {{"--name=logo", "--header", "a.png", "my-logo.png"},
       "dotpack: a.png and my-logo.png: both would write logo.h" + advice},
      {{"a.png", "sub/../a.png"}, "dotpack: a.png and sub/../a.png: both would write a.c" + advice},
      {{"-o", "-", "a.png", "a"},
       "dotpack: a.png and a: both would write an array named a to standard output" + advice},
      {{"--format=xbm", "--name=logo", "-o-", "a.png", "logo.png"},
       "dotpack: a.png and logo.png: both would write an array named logo to standard output" + advice},
      // LVGL's descriptor a names its data a_map.
      {{"--for=lvgl8", "-o", "-", "a.png", "a_map.png"},
       "dotpack: a.png and a_map.png: both would write an array named a_map to standard output" + advice},
      {{"--frames", "--header", "-o", "logo.h", "logo.png", "a.png"},
       "dotpack: logo.png: its output and its header would both be logo.h; give the output another name with -o\n"},
      {{"--header", "-o", "logo.h", "logo.png"},
       "dotpack: logo.png: its output and its header would both be logo.h; give the output another name with -o\n"},
  };
  // Taken once, after the inputs are in place. Since a refused run must leave no trace, the same
  // list holds after every case.
  const std::vector<std::string> before = Entries();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const ProgramResult result = Run(c.arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(Entries(), before);
  }
  // Nameless bytes may follow one another.
  EXPECT_EQ(Run({"--format=bin", "-o", "-", "a.png", "sub/a.png"}).status, 0);
  // A table of frames is one array, whatever the names of its images.
  EXPECT_EQ(Run({"--frames", "-o", "-", "a.png", "a"}).status, 0);
}

TEST_F(OutputTargets, AReadOnlyFileAndAFolderAreRefusedAndStayAsTheyWere) {
  WriteImage("a.png");
  WriteImage("folder.png");
  Write("a.c", "old");
  // Nothing here gives up root's rights, and root could open this file for writing in spite of its
  // mode. The refusal is expected all the same, so the program has to go by the permission bits
  // and not just by whether opening succeeds.
  fs::permissions(Dir() / "a.c", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_directory(Dir() / "folder.c");
  const ProgramResult readOnly = Run({"-o", "a.c", "a.png"});
  EXPECT_EQ(readOnly.status, 1);
  EXPECT_EQ(readOnly.err, "dotpack: a.png: cannot write a.c: " + testing_support::SystemText("Permission denied", 5) +
                              "; check the permissions of the file and its folder, or write elsewhere with -o "
                              "(EInOutError)\n");
  // Without -o the output name comes from the input, so folder.png leads to folder.c, which is
  // already a directory.
  const ProgramResult folder = Run({"folder.png"});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err,
            "dotpack: folder.png: cannot write folder.c: it is a folder; remove it, or name the output with -o "
            "(EInOutError)\n");
  EXPECT_EQ(Read("a.c"), "old");
  EXPECT_TRUE(fs::is_empty(Dir() / "folder.c"));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a.c", "a.png", "folder.c", "folder.png"}));
}

#ifdef _WIN32
TEST_F(OutputTargets, TheNullDeviceIsWrittenAsItIs) {
  WriteImage("a.png");
  const ProgramResult result = Run({"-o", "NUL", "a.png"});
  EXPECT_EQ(result.status, 0) << result.err;
  // Shows that neither a regular file called NUL nor a temporary was left in the folder.
  EXPECT_EQ(Entries(), std::vector<std::string>{"a.png"});
}
#else

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// An ordinary user meets permission bits as they are; root becomes "nobody".
void BecomeNobody() {
  if (::geteuid() != 0) return;
  // The order matters: once setuid has given up root, the process may no longer change its groups.
  // If a step fails, _exit ends the process at once, so the program never runs with more rights
  // than the test assumes.
  if (::setgroups(0, nullptr) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0) ::_exit(124);
}

// A run that hangs ends instead of holding up the tests.
void EndWithinAMinute() {
  ::alarm(60);
}

TEST_F(OutputTargets, AReplacedFileKeepsItsModeAndANewFileGetsTheUmasks) {
  WriteImage("a.png");
  Write("a.c", "old");
  ::chmod((Dir() / "a.c").c_str(), 0604);
  const std::string expected = Expected("a");
  // A new file should get 0666 without the bits of the mask: 022 gives 0644, 077 gives 0600 and 0
  // gives 0666. None of these equals 0604, so a replaced file that merely got the default mode
  // would be noticed.
  for (const auto& [mask, newMode] : {std::pair<mode_t, mode_t>{022, 0644}, {077, 0600}, {0, 0666}}) {
    const mode_t umask =
        mask;  // a lambda captures a variable, not a structured binding (C++20 allows it, clang 14 not)
    SCOPED_TRACE(::testing::Message() << std::oct << umask);
    // Makes new.c a new file in every round; left over from the round before, it would count as
    // replaced and keep its old mode. In the first round there is nothing to remove, which is no
    // error.
    fs::remove(Dir() / "new.c");
    ASSERT_EQ(Run({"a.png"}, [umask] { ::umask(umask); }).status, 0);
    ASSERT_EQ(Run({"-o", "new.c", "a.png"}, [umask] { ::umask(umask); }).status, 0);
    struct stat replaced {};
    struct stat made {};
    ASSERT_EQ(::stat((Dir() / "a.c").c_str(), &replaced), 0);
    ASSERT_EQ(::stat((Dir() / "new.c").c_str(), &made), 0);
    EXPECT_EQ(replaced.st_mode & 07777, 0604U);
    EXPECT_EQ(made.st_mode & 07777, newMode);
    EXPECT_EQ(Read("a.c"), expected);
  }
  // Giving a file to another user takes root, so an ordinary user's run passes over this part.
  if (::geteuid() == 0) {
    // Root keeps another user's file theirs.
    ::chown((Dir() / "a.c").c_str(), kNobody, kNoGroup);
    ASSERT_EQ(Run({"a.png"}).status, 0);
    struct stat replaced {};
    ASSERT_EQ(::stat((Dir() / "a.c").c_str(), &replaced), 0);
    EXPECT_EQ(replaced.st_uid, kNobody);
    EXPECT_EQ(replaced.st_gid, kNoGroup);
  }
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a.c", "a.png", "new.c"}));
}

TEST_F(OutputTargets, AReadOnlyFileOfAnOrdinaryUserIsRefusedToThem) {
  // Their own file in their own folder: a rename could replace it, but its mode says no.
  fs::create_directory(Dir() / "own");
  WriteImage("own/a.png");
  Write("own/a.c", "old");
  ::chmod((Dir() / "own/a.c").c_str(), 0444);
  if (::geteuid() == 0) {
    // The folder changes hands as well. Otherwise nobody could not create or rename files in it,
    // and the refusal might come from the folder instead of from the mode of a.c.
    for (const char* name : {"own", "own/a.c", "own/a.png"}) ::chown((Dir() / name).c_str(), kNobody, kNoGroup);
  }
  const ProgramResult result = Run({"own/a.png"}, BecomeNobody);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "dotpack: own/a.png: cannot write own/a.c: Permission denied; check the permissions of the file and its "
            "folder, or write elsewhere with -o (EInOutError)\n");
  EXPECT_EQ(Read("own/a.c"), "old");
  EXPECT_EQ(Entries("own"), (std::vector<std::string>{"a.c", "a.png"}));
}

TEST_F(OutputTargets, ALinkStaysAndTheFileItLeadsToIsReplacedInItsFolder) {
  WriteImage("a.png");
  fs::create_directory(Dir() / "real");
  Write("real/a.c", "old");
  fs::create_symlink("real/a.c", Dir() / "link.c");
  fs::create_symlink("link.c", Dir() / "link-to-link.c");
  // Relative targets are resolved from the folder of the link. This one names a file that does not
  // exist yet, so the run has to create real/made.c through the link, whereas the other two links
  // end at an existing file.
  fs::create_symlink("real/made.c", Dir() / "dangling.c");
  const std::string expected = Expected("a");
  for (const char* output : {"link.c", "link-to-link.c", "dangling.c"}) {
    SCOPED_TRACE(output);
    const ProgramResult result = Run({"-o", output, "a.png"});
    EXPECT_EQ(result.status, 0) << result.err;
    // is_symlink looks at the name itself without following it, so this fails if the output was
    // moved over the link instead of over its target.
    EXPECT_TRUE(fs::is_symlink(Dir() / output));
  }
  // The reference was written as a.c and these files through other names, yet the text must match:
  // it depends on the name of the input, not on that of the output.
  EXPECT_EQ(Read("real/a.c"), expected);
  EXPECT_EQ(Read("real/made.c"), expected);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a.png", "dangling.c", "link-to-link.c", "link.c", "real"}));
  EXPECT_EQ(Entries("real"), (std::vector<std::string>{"a.c", "made.c"}));
}

TEST_F(OutputTargets, LinksAndPipesPlantedAtTheOldTemporaryNamesAreLeftAlone) {
  WriteImage("a.png");
  Write("victim.txt", "precious");
  // Opening this name for writing would follow the link and overwrite victim.txt. Opening the pipe
  // made next would block, since nobody reads from it.
  fs::create_symlink("victim.txt", Dir() / "a.c.dotpack-part");
  ASSERT_EQ(::mkfifo((Dir() / "a.h.dotpack-part").c_str(), 0666), 0);
  // A pending alarm survives the start of the program, and SIGALRM ends it by default. A run stuck
  // on the pipe therefore fails the status check instead of waiting forever.
  const ProgramResult result = Run({"--header", "a.png"}, EndWithinAMinute);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Read("victim.txt"), "precious");
  EXPECT_TRUE(fs::is_symlink(Dir() / "a.c.dotpack-part"));
  EXPECT_TRUE(fs::is_fifo(Dir() / "a.h.dotpack-part"));
  EXPECT_NE(Read("a.c").find("#include \"a.h\""), std::string::npos);
  EXPECT_NE(Read("a.h").find("extern"), std::string::npos);
  EXPECT_EQ(Entries(),
            (std::vector<std::string>{"a.c", "a.c.dotpack-part", "a.h", "a.h.dotpack-part", "a.png", "victim.txt"}));
}

TEST_F(OutputTargets, APipeIsWrittenAsItIsForRootAndForAnOrdinaryUser) {
  WriteImage("a.png");
  const std::string expected = Expected("a");
  ASSERT_EQ(::mkfifo((Dir() / "pipe.c").c_str(), 0666), 0);
  ::chmod((Dir() / "pipe.c").c_str(), 0666);  // whatever the umask
  // When the test runs as root, the second round is by a user who may write to the pipe but not
  // create files in its folder, so a temporary beside the pipe would make that round fail.
  for (const bool asNobody : {false, true}) {
    SCOPED_TRACE(asNobody ? "nobody" : "this user");
    // Opening a pipe blocks until the other end is opened too, so reading needs a thread of its
    // own while Run waits for the program. The reader finishes when the writer closes its end.
    auto reader = std::async(std::launch::async, [this] {
      std::ifstream in(Dir() / "pipe.c", std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    const ProgramResult result = Run({"-o", "pipe.c", "a.png"}, [asNobody] {
      EndWithinAMinute();
      if (asNobody) BecomeNobody();
    });
    EXPECT_EQ(result.status, 0) << result.err;
    // If the program failed before opening the pipe, the reader is still blocked in its own open
    // and get() would never return. Opening the pipe here and closing it again hands the reader
    // one byte and then the end of the file.
    if (result.status != 0) std::ofstream(Dir() / "pipe.c").put('\n');  // lets the reader go
    EXPECT_EQ(reader.get(), expected);
    EXPECT_TRUE(fs::is_fifo(Dir() / "pipe.c"));
  }
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a.png", "pipe.c"}));
}

TEST_F(OutputTargets, DevicesAndStandardOutputInAPrivateDevAreWrittenAsTheyAre) {
  if (const auto reason = testing_support::WhyNoPrivateMounts()) GTEST_SKIP() << *reason;
  for (const char* tool : {"/usr/bin/setpriv", "/usr/bin/cmp", "/usr/bin/stat"}) {
    if (::access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is missing";
  }
  WriteImage("a.png");
  const std::string expected = Expected("a");
  // A /dev of its own, gone with the namespace: the machine's own is never written.
  const std::string script =
      "mount -t tmpfs -o size=64k,mode=755 tmpfs /dev || exit 99\n"
      "mknod -m 666 /dev/null c 1 3 && mknod -m 666 /dev/full c 1 7 && ln -s /proc/self/fd/1 /dev/stdout || exit 98\n"
      "nobody='setpriv --reuid=65534 --regid=65534 --clear-groups'\n"
      "for user in '' \"$nobody\"; do\n"
      "  $user ./dotpack -o /dev/null a.png; echo null $?\n"
      "  $user ./dotpack -o /dev/full a.png 2>&1; echo full $?\n"
      "  $user ./dotpack -o /dev/stdout a.png | cat > piped.c; echo stdout $?; cmp -s piped.c reference.c; echo same "
      "$?\n"
      "done\n"
      "stat -c '%n %F' /dev/null /dev/full; ls /dev | tr '\\n' ' '\n";
  // Has to exist before the script starts, which compares piped.c with it. After a pipeline $? is
  // the status of cat, so it is this comparison that checks what the program wrote to /dev/stdout.
  Write("reference.c", expected);
  // unshare -m gives the shell its own mount namespace, so the tmpfs over /dev is seen by this
  // script and its children alone. Status 99 means the mount was refused and skips the test; 98
  // means the device nodes or the link could not be made, and the output check then fails.
  const ProgramResult result = testing_support::RunProgram("/usr/bin/unshare", {"-m", "/bin/sh", "-c", script}, Dir());
  if (result.status == 99) GTEST_SKIP() << "this system allows no private mount: " << result.err;
  // The output of one pass of the loop, expected twice: first for the user running the script,
  // then for 65534. The message about /dev/full is part of it because the script sends that run's
  // error stream to standard output.
  const std::string once =
      "null 0\n"
      "dotpack: a.png: cannot write /dev/full: No space left on device; make room and run again (EInOutError)\n"
      "full 1\n"
      "stdout 0\nsame 0\n";
  // The closing list of /dev shows that the devices are still devices and that no temporary was
  // left beside them. Its last space comes from the final newline, which tr turns into a space.
  EXPECT_EQ(result.out, once + once +
                            "/dev/null character special file\n/dev/full character special file\n"
                            "full null stdout ");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a.png", "piped.c", "reference.c"}));
}

// Starts the program, which is to convert `input` in `folder`, with every
// signal of the test at its default action and its streams in `logs`.
pid_t Start(const fs::path& program, const fs::path& folder, const std::string& input, const fs::path& logs) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (logs / "out").c_str(), O_WRONLY | O_CREAT, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (logs / "err").c_str(), O_WRONLY | O_CREAT, 0644);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigfillset(&defaults);
  // Ignored signals stay ignored in a started program. If the tests run with SIGHUP ignored, for
  // example, the child would survive it and the test would prove nothing.
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t none;
  sigemptyset(&none);
  // The signal mask is inherited as well; a signal blocked there would stay pending instead of
  // ending the child.
  posix_spawnattr_setsigmask(&attributes, &none);
  // posix_spawn disregards both sets unless their flags are given.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  const std::string path = program.string();
  const std::string inputPath = (folder / input).string();
  std::vector<char*> argv{const_cast<char*>(path.c_str()), const_cast<char*>(inputPath.c_str()), nullptr};
  pid_t child = -1;
  const int failed = ::posix_spawn(&child, path.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number directly, with 0 for success. The caller must check for
  // -1 before using the result as a process id.
  return failed == 0 ? child : -1;
}

TEST_F(OutputTargets, EachSignalLeavesTheFolderAsItWasOrTheNewFileComplete) {
  // About 4.6 MB of C text: time for a signal while it is written.
  fs::create_directory(Dir() / "work");
  // 2048 by 3000 pixels at one bit each are 768,000 bytes, which at about six characters of text
  // per byte gives the size named above.
  testing_support::WriteFile(Dir() / "work/big.png", StripedImage(2048, 3000));
  ASSERT_EQ(testing_support::RunProgram(Program(), {"work/big.png"}, Dir()).status, 0);
  const std::string complete = Read("work/big.c");
  int caughtWhileWriting = 0;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    SCOPED_TRACE(strsignal(signal));
    // Puts back a text that differs from the complete one, so that after each signal the two
    // permitted outcomes can be told apart.
    Write("work/big.c", "old");
    // The logs go to the scratch directory and not to work, whose entries are counted below.
    const pid_t child = Start(Program(), Dir() / "work", "big.png", Dir());
    // Also guards the kill below: given -1 as the process id, it would signal every process this
    // user may signal.
    ASSERT_GT(child, 0);
    // As soon as the new file is there, and at the latest after ten seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool writing = false;
    while (!writing && std::chrono::steady_clock::now() < deadline) {
      // big.c and big.png are always there, so a third entry means that the program has begun its
      // new file.
      writing = Entries("work").size() > 2;
      siginfo_t ended{};
      // WNOHANG makes this a mere look: si_pid stays 0 while the child runs. WNOWAIT leaves an
      // ended child to be collected later, so its process id cannot be reused before kill, and
      // waitpid still gets its status.
      if (::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid != 0)
        break;
    }
    ::kill(child, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(Entries("work"), (std::vector<std::string>{"big.c", "big.png"}));
    // The program has to die of the signal itself, after clearing away its temporary. Ending
    // normally is accepted only if the conversion was complete, as the other branch checks.
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), signal);
      // The old file, or the new one if the signal came after its move (not a long text to print).
      const std::string left = Read("work/big.c");
      EXPECT_TRUE(left == "old" || left == complete);
      // Counts just the rounds in which the new file was seen and the old one survived, which
      // shows that the signal came in the middle of the work.
      caughtWhileWriting += writing && left == "old" ? 1 : 0;
    } else {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_TRUE(Read("work/big.c") == complete);
    }
  }
  // Without such a round the interesting case was never reached, so the test reports itself as
  // skipped rather than passed.
  if (caughtWhileWriting == 0) GTEST_SKIP() << "every conversion ended before a signal reached it";
}
#endif

}  // namespace
