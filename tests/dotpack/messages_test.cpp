// dotpack's lines for people, each case a command and the one line it must
// print, on both systems (the system's own words where it has them), and
// the habits of the command line that users of other tools bring along.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/formats/read_formats.h"
#include "tests/support/png_builder.h"
#include "tests/support/run_program.h"
#include "tests/support/system_text.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using testing_support::Bytes;
using testing_support::PngBuilder;
using testing_support::ProgramResult;
using testing_support::SampleImage;

// Runs the built dotpack program as a process of its own and compares exit status, standard error
// and written files with exact expectations. The Messages fixture owns a scratch folder: Write and
// Folder fill it, Run starts the program there, and Read fetches a result, so file names in
// arguments and messages stay relative. A table of failures takes that path row by row, and
// further tests cover help, alternative option words, output folders and, by system, broken
// standard streams or wildcards. Status 1 stands for a failure on a file or stream, 2 for a
// command line that is refused.
const fs::path kDotpack = DOTPACK_PROGRAM;
const fs::path kDotsmith = DOTSMITH_PROGRAM;

#ifdef _WIN32
// Needed where a message repeats a native path, such as the hint for a folder given as a picture.
// An output folder typed with a slash keeps the slash in messages on both systems.
const std::string kSeparator = "\\";
#else
const std::string kSeparator = "/";
#endif
// Closes the messages about a wrong command line. The clash of two output names also exits with 2
// but is printed without this line.
const std::string kTryHelp = "Try 'dotpack --help' for more information.\n";

Bytes AsBytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// Nine pixels need two bytes a row, so the three rows make the six bytes that the output folder
// test looks for as b[6].
Bytes SmallPng() {
  return PngBuilder::Encode(SampleImage::Filled(9, 3, 8, 0, 200));
}

// Write and Folder are public because the prepare functions of the table call them from outside
// through a Messages reference. Run and Read can stay protected, since the body of a TEST_F
// belongs to a class derived from the fixture.
class Messages : public ::testing::Test {
public:
  void Write(const std::string& name, const Bytes& bytes) { testing_support::WriteFile(Dir() / name, bytes); }
  void Folder(const std::string& name) { fs::create_directories(Dir() / name); }

protected:
  ProgramResult Run(const std::vector<std::string>& arguments) {
    return testing_support::RunProgram(kDotpack, arguments, Dir());
  }
  std::string Read(const std::string& name) { return testing_support::ReadFile(Dir() / name); }
  [[nodiscard]] const fs::path& Dir() const { return scratch_.Path(); }

private:
  // GoogleTest builds a new fixture object for each test, so files do not carry over from one test
  // to another. Within one test the folder is shared, and tests that run the program repeatedly
  // clear it themselves.
  testing_support::ScratchDirectory scratch_;
};

struct MessageCase {
  std::string what;
  // Left empty when a case needs no files. Calling an empty std::function throws, so the loop
  // tests it first.
  std::function<void(Messages&)> prepare;
  std::vector<std::string> arguments;
  int status;
  // The whole of standard error, final newline included, since it is compared for equality and not
  // searched.
  std::string err;
};

TEST_F(Messages, EachFailureInOneLineForPeople) {
  // The returned lambda runs long after this call, when the table is worked through, so it holds a
  // copy of the name and not the reference.
  const auto png = [](const std::string& name) { return [name](Messages& m) { m.Write(name, SmallPng()); }; };
  const auto bytes = [](const std::string& name, const Bytes& content) {
    return [name, content](Messages& m) { m.Write(name, content); };
  };
  Bytes textMode = SmallPng();
  textMode.erase(textMode.begin() + 4);  // the CR of the signature's CR LF, as a text-mode copy drops it
  // The first two bytes form a valid zlib header, so the failure comes from the data after it: the
  // low bits of 0xFF ask for the reserved deflate block type 3. That makes zlib report a data
  // error and not an early end of input.
  const Bytes badDeflate = PngBuilder().Header(8, 2, 8, 0).ImageData({0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF}).End().Data();
  const Bytes noImageData = PngBuilder().Header(8, 2, 8, 0).End().Data();
  // 70000 is above the limit of 65535. The image data is empty, yet the message must name the
  // size, so the width has to be judged before the data is unpacked.
  const Bytes tooWide = PngBuilder().Header(70000, 1, 8, 0).ImageData({}).End().Data();
  // The system words this differently, so the text is fetched at run time and not written into the
  // table.
  const std::string notFound = testing_support::MissingFileText();
  // Three messages end in or contain this list of formats, and all three take it from this one
  // string.
  const std::string formats = formats_test::ReadFormats();
  // A BMP file's header, and of its 40-byte header only the size.
  const Bytes cutBmp{'B', 'M', 0x46, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0, 0x28, 0, 0, 0};
  // The damaged and foreign files are all called .png, so a message that names TIFF or BMP must
  // come from the contents. The TIFF bytes are given with their length, 8, because they contain
  // zeros, and a std::string built from the literal alone would stop at the first one.
  const std::vector<MessageCase> cases{
      // Inputs.
      {"a file that is not there",
       {},
       {"missing.png"},
       1,
       "dotpack: missing.png: cannot open it: " + notFound + " (EFOpenError)\n"},
      {"a folder",
       [](Messages& m) { m.Folder("icons"); },
       {"icons"},
       1,
       "dotpack: icons: is a folder, not a picture; name the pictures in it, e.g. icons" + kSeparator +
           "*.png (EFOpenError)\n"},
      {"a pattern that matches nothing",
       {},
       {"nothing*.png"},
       1,
       "dotpack: nothing*.png: no file matches this pattern (EFOpenError)\n"},
      {"a text file",
       bytes("notes.png", AsBytes("hello, display\n")),
       {"notes.png"},
       1,
       "dotpack: notes.png: a text file, not an image; dotpack reads " + formats + "\n"},
      {"a format dotpack does not read",
       bytes("scan.png", AsBytes(std::string("II*\0\x08\0\0\0", 8))),
       {"scan.png"},
       1,
       "dotpack: scan.png: a TIFF image, which dotpack does not read; it reads " + formats +
           " (convert it first, e.g. with ImageMagick)\n"},
      {"a BMP file cut short",
       bytes("cut.png", cutBmp),
       {"cut.png"},
       1,
       "dotpack: cut.png: this BMP file ends early, inside its header; it may be cut short, try obtaining it again\n"},
      {"an empty file",
       bytes("empty.png", {}),
       {"empty.png"},
       1,
       "dotpack: empty.png: an empty file; dotpack reads " + formats + "\n"},
      {"a PNG file copied as text",
       bytes("ftp.png", textMode),
       {"ftp.png"},
       1,
       "dotpack: ftp.png: damaged PNG file: the line ends in its signature were changed, as a transfer in text mode "
       "changes them; copy it again in binary mode (EPNGInvalidFileHeader)\n"},
      {"compressed data zlib refuses",
       bytes("bad.png", badDeflate),
       {"bad.png"},
       1,
       "dotpack: bad.png: damaged PNG file: its compressed image data cannot be unpacked (zlib: data error); copy it "
       "again (EPNGZLIBError)\n"},
      {"no image data",
       bytes("none.png", noImageData),
       {"none.png"},
       1,
       "dotpack: none.png: the PNG file holds no image data (no IDAT chunk) (EPNGNoImageData)\n"},
      {"a picture too wide",
       bytes("wide.png", tooWide),
       {"wide.png"},
       1,
       "dotpack: wide.png: the picture is wider or taller than 65535 pixels, the most that can be read; make it "
       "smaller (EPNGSizeExceeds)\n"},
      // Outputs.
      {"-o into a folder that does not exist",
       png("a.png"),
       {"-o", "nowhere/a.c", "a.png"},
       1,
       "dotpack: a.png: cannot write nowhere/a.c: the folder nowhere/ does not exist; create it first "
       "(EInOutError)\n"},
      {"-o FOLDER/ that does not exist",
       png("a.png"),
       {"-o", "nowhere/", "a.png"},
       1,
       "dotpack: a.png: cannot write nowhere/a.c: the folder nowhere/ does not exist; create it first "
       "(EInOutError)\n"},
      {"a file where a folder should be",
       png("a.png"),
       {"-o", "a.png/a.c", "a.png"},
       1,
       "dotpack: a.png: cannot write a.png/a.c: a.png/ is not a folder (EInOutError)\n"},
      {"a folder where the output should be",
       [](Messages& m) {
         m.Write("a.png", SmallPng());
         // Without -o the output of a.png is a.c beside it, so a folder of that name stands in the
         // way.
         m.Folder("a.c");
       },
       {"a.png"},
       1,
       "dotpack: a.png: cannot write a.c: it is a folder; remove it, or name the output with -o (EInOutError)\n"},
      // The command line.
      {"an option without a name",
       {},
       {"--=x", "a.png"},
       2,
       "dotpack: option '--=x' has no name; write --NAME=VALUE or --NAME VALUE\n" + kTryHelp},
      {"an ambiguous option",
       {},
       {"--h", "a.png"},
       2,
       "dotpack: option '--h' is ambiguous; possibilities: '--header' '--help'\n" + kTryHelp},
      {"an ambiguous value",
       {},
       {"--for=lvgl", "a.png"},
       2,
       "dotpack: ambiguous argument 'lvgl' for '--for'; possibilities: 'lvgl8' 'lvgl9'\n" + kTryHelp},
      {"a value of no list",
       {},
       {"--layout=diagonal", "a.png"},
       2,
       "dotpack: invalid argument 'diagonal' for '--layout'; valid arguments: 'rows', 'pages', 'columns'\n" + kTryHelp},
      {"-o FILE for two inputs",
       {},
       {"-o", "x.c", "a.png", "b.png"},
       2,
       "dotpack: -o FILE takes one input; -o FOLDER/ writes each into FOLDER, -o - all to standard output\n" +
           kTryHelp},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.what);
    // One fixture object serves the whole table, so the folder is emptied before each case.
    // Otherwise the a.png of one case or the icons folder of another would still be there for the
    // cases that follow.
    for (const auto& entry : fs::directory_iterator(Dir())) fs::remove_all(entry.path());
    if (c.prepare) c.prepare(*this);
    const ProgramResult result = Run(c.arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    // Failures must leave standard output empty, as a caller may be piping it into a file or
    // another program.
    EXPECT_EQ(result.out, "");
  }
}

TEST_F(Messages, HelpByShortOptionNamesTheManualPage) {
  const ProgramResult help = Run({"--help"});
  ASSERT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.ends_with("The manual page tells more: man dotpack\n")) << help.out;
  // Help is given as soon as -h is met: the unknown --frobnicate behind it goes unreported, and
  // the status is 0.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"-h"}, {"a.png", "-h", "--frobnicate"}}) {
    const ProgramResult shortHelp = Run(arguments);
    EXPECT_EQ(shortHelp.status, 0);
    EXPECT_EQ(shortHelp.out, help.out);
  }
}

TEST_F(Messages, ValuesAsArduinoUsersAndOtherConvertersWriteThem) {
  Write("a.png", SmallPng());
  ASSERT_EQ(Run({"--storage=progmem", "--dither=floyd-steinberg", "--layout=pages", "-o", "plain.c", "a.png"}).status,
            0);
  // --stor is short for --storage. The other words are different spellings of the values in the
  // run above, so that both runs ask for the same conversion apart from --bit-order.
  const ProgramResult habits =
      Run({"--stor=PROGMEM", "--dither=FS", "--layout=Vertical", "--bit-order=MSBFIRST", "-o", "habits.c", "a.png"});
  // --bit-order with pages is refused, as --bit-order=msb is.
  EXPECT_EQ(habits.status, 2);
  // Vertical has already become pages when the combination is checked, which is why --bit-order is
  // refused although the word pages was never typed.
  EXPECT_EQ(habits.err, "dotpack: --bit-order needs --layout rows and --format c or bin\n" + kTryHelp);
  ASSERT_EQ(Run({"--stor=PROGMEM", "--dither=FS", "--layout=Vertical", "-o", "habits.c", "a.png"}).status, 0);
  // Equal files show that PROGMEM, FS and Vertical mean progmem, floyd-steinberg and pages. The
  // two outputs have different names, so the text must not depend on the name given with -o.
  EXPECT_EQ(Read("habits.c"), Read("plain.c"));
  // Three alternative words at once: bayer for ordered, raw for bin, and horizontal for rows, the
  // default that the next command leaves out.
  ASSERT_EQ(Run({"--dither=bayer", "--layout=horizontal", "--format=raw", "-o", "bayer.bin", "a.png"}).status, 0);
  ASSERT_EQ(Run({"--dither=ordered", "--format=bin", "-o", "ordered.bin", "a.png"}).status, 0);
  EXPECT_EQ(Read("bayer.bin"), Read("ordered.bin"));
}

TEST_F(Messages, AnOutputFolderTakesEachInputsOutput) {
  Write("a.png", SmallPng());
  Folder("in");
  Write("in/b.png", SmallPng());
  Folder("out");
  // The slash marks a folder by itself. Plain "out" is taken as a folder because one of that name
  // exists at that moment, so it must be there again before the second round.
  for (const char* folder : {"out/", "out"}) {
    SCOPED_TRACE(folder);
    const ProgramResult result = Run({"--header", "-o", folder, "a.png", "in" + kSeparator + "b.png"});
    ASSERT_EQ(result.status, 0) << result.err;
    // The include names the header without its folder, as the two files lie side by side.
    EXPECT_NE(Read("out/a.c").find("#include \"a.h\""), std::string::npos);
    // The input came from the folder in, but only its file name counts for the output path and for
    // the array.
    EXPECT_NE(Read("out/b.c").find("unsigned char b[6] = {"), std::string::npos);
    EXPECT_TRUE(fs::exists(Dir() / "out/a.h"));
    EXPECT_TRUE(fs::exists(Dir() / "out/b.h"));
    // Emptied so that the second round has to write its own files: leftovers of the first would
    // satisfy the same checks. It is made again because the program does not create output
    // folders.
    fs::remove_all(Dir() / "out");
    fs::create_directory(Dir() / "out");
  }
  // A table of frames is one output, named as the first input's.
  const ProgramResult frames = Run({"--frames", "--quiet", "-o", "out/", "a.png", "in" + kSeparator + "b.png"});
  ASSERT_EQ(frames.status, 0) << frames.err;
  EXPECT_TRUE(fs::exists(Dir() / "out/a.c"));
  // The second picture goes into the table in a.c, so a file of its own would mean that --frames
  // had been ignored.
  EXPECT_FALSE(fs::exists(Dir() / "out/b.c"));
  fs::remove_all(Dir() / "out");
  fs::create_directory(Dir() / "out");
  // Two inputs of one name would write one file: refused before anything is written.
  Write("b.png", SmallPng());
  const ProgramResult clash = Run({"-o", "out/", "b.png", "in" + kSeparator + "b.png"});
  EXPECT_EQ(clash.status, 2);
  EXPECT_EQ(clash.err, "dotpack: b.png and in" + kSeparator +
                           "b.png: both would write out/b.c; give them different names or convert them in two runs\n");
  // The folder was created empty just before, so a file found here would come from the refused
  // run. Even the output of the first input must not appear.
  EXPECT_TRUE(fs::is_empty(Dir() / "out"));
}

#ifndef _WIN32
// Standard output that takes nothing: a failure of no one image, without a file name.
TEST_F(Messages, AFullStandardOutputIsNamed) {
  Write("a.png", SmallPng());
  // Puts /dev/full in place of standard output, where opening succeeds and writing fails for lack
  // of space. If the device cannot be opened, exit code 125 makes the status check below fail, so
  // the test does not pass by accident.
  const auto toFull = [] {
    const int full = ::open("/dev/full", O_WRONLY);
    if (full < 0 || ::dup2(full, STDOUT_FILENO) < 0) ::_exit(125);
  };
  const std::string line =
      "dotpack: cannot write to standard output: No space left on device; make room and run again (EInOutError)\n";
  // Help text and a converted picture are two kinds of output, and a failed write must be noticed
  // for both: status 1 and the same line, with a.png not mentioned.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, {"--quiet", "-o", "-", "a.png"}}) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const ProgramResult result = testing_support::RunProgram(kDotpack, arguments, Dir(), toFull);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, line);
  }
}

// Standard input given as an image when the process has none.
TEST_F(Messages, AMissingStandardInputIsNamed) {
  // With descriptor 0 closed, the first use of standard input fails with the error for a bad
  // descriptor. The input is still called "-" in the message, as it was typed.
  const auto closed = [] { (void)::close(STDIN_FILENO); };
  const ProgramResult result = testing_support::RunProgram(kDotpack, {"--format=bin", "-"}, Dir(), closed);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "dotpack: -: cannot read standard input: " +
                            testing_support::SystemText("Bad file descriptor", 6) + " (EFOpenError)\n");
}
#endif

#ifdef _WIN32
// cmd.exe and PowerShell hand a program its wildcards as typed.
TEST_F(Messages, WildcardsAreExpandedAsAShellWouldAndSlashQuestionMarkAsksForHelp) {
  Folder("icons");
  // All three files hold the same PNG, so only the pattern can keep notes.txt from being
  // converted. b.png is written before a.png, so an expansion in order of creation would fail the
  // order check below.
  for (const char* name : {"icons/b.png", "icons/a.png", "icons/notes.txt"}) Write(name, SmallPng());
  // RunCommandLine takes the command line as one string, so the program's path is quoted here in
  // case it contains spaces, and the pattern behind it reaches the program unexpanded.
  const std::wstring program = L"\"" + fs::path(kDotpack).make_preferred().wstring() + L"\"";
  ProgramResult result = testing_support::RunCommandLine(kDotpack, program + L" --format=bin icons\\*.png", Dir());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(fs::exists(Dir() / "icons/a.bin"));
  EXPECT_TRUE(fs::exists(Dir() / "icons/b.bin"));
  EXPECT_FALSE(fs::exists(Dir() / "icons/notes.bin"));
  // In order: one stream shows it.
  result = testing_support::RunCommandLine(kDotpack, program + L" -o - --format=xbm icons\\?.png", Dir());
  EXPECT_EQ(result.status, 0) << result.err;
  // Both pictures go to one stream, so the position of their definitions shows the order in which
  // they were converted: a before b, although b was written first.
  EXPECT_LT(result.out.find("#define a_width"), result.out.find("#define b_width"));
  result = testing_support::RunCommandLine(kDotpack, program + L" icons\\*.gif", Dir());
  EXPECT_EQ(result.err, "dotpack: icons\\*.gif: no file matches this pattern (EFOpenError)\n");
  const ProgramResult help = testing_support::RunCommandLine(kDotpack, program + L" /?", Dir());
  EXPECT_EQ(help.status, 0);
  // Compared with the full text of --help, so the two ways of asking cannot drift apart.
  EXPECT_EQ(help.out, Run({"--help"}).out);
  // Dotsmith.exe takes its one argument as given, and cannot open it.
  Write("a.png", SmallPng());
  const std::wstring dotsmith = L"\"" + fs::path(kDotsmith).make_preferred().wstring() + L"\"";
  const ProgramResult converter = testing_support::RunCommandLine(kDotsmith, dotsmith + L" *.png", Dir());
  // This program reports its failure on standard output, with the name of the error first, unlike
  // dotpack, which writes to standard error and puts the name last in brackets.
  EXPECT_TRUE(converter.out.starts_with("EFOpenError: ")) << converter.out;
  EXPECT_NE(converter.out.find("*.png"), std::string::npos) << converter.out;
  // a.png is there to be found, so an a.c would show that the pattern had been expanded after all.
  EXPECT_FALSE(fs::exists(Dir() / "a.c"));
}
#endif

}  // namespace
