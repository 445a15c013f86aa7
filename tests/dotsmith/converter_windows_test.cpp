// Windows only: the converter started with exact command-line strings, Windows
// paths, names outside the ANSI code page, and standard output on a console.
#include <gtest/gtest.h>

#include "tests/support/first_pixel_image.h"
#include "tests/support/run_program.h"
#include "tests/support/system_text.h"
#include "tests/support/test_console.h"

namespace {

namespace fs = std::filesystem;
using testing_support::FirstPixelImageText;
using testing_support::InCodePage;
using testing_support::OutputTo;
using testing_support::ScratchDirectory;

const fs::path kProgram = DOTSMITH_PROGRAM;

void WriteImage(const fs::path& path) {
  fs::create_directories(path.parent_path());
  testing_support::WriteFile(path, testing_support::FirstPixelImage());
}

testing_support::ProgramResult RunConverter(const std::wstring& arguments, const fs::path& directory,
                                            OutputTo where = OutputTo::Pipe) {
  return testing_support::RunCommandLine(kProgram, L"Dotsmith.exe " + arguments, directory, where);
}

struct ConversionCase {
  const wchar_t* arguments;  // the command line after the program's name
  const wchar_t* image;      // where the image lies, in the scratch directory
  const wchar_t* output;     // where its C file must appear
  const char* arrayName;
};

TEST(WindowsCommandLine, SplitsTheRawLineByTheProgramsOwnRule) {
  const ConversionCase cases[] = {
      {LR"("" logo.png)", L"logo.png", L"logo.c", "logo"},
      {LR"("""" "" logo.png missing.png)", L"logo.png", L"logo.c", "logo"},
      {L"\tlogo.png\t", L"logo.png", L"logo.c", "logo"},
      {LR"("my logo.png)", L"my logo.png", L"my logo.c", "my logo"},  // no closing quote
      {LR"("my logo.png" other.png)", L"my logo.png", L"my logo.c", "my logo"},
      {LR"(my" "logo.png)", L"my logo.png", L"my logo.c", "my logo"},
      {LR"("img\"logo.png)", L"img\\logo.png", L"img\\logo.c", "logo"},  // the backslash stays
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(fs::path(c.arguments).string());
    const ScratchDirectory scratch;
    WriteImage(scratch.Path() / c.image);
    const auto result = RunConverter(c.arguments, scratch.Path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(testing_support::ReadFile(scratch.Path() / c.output), FirstPixelImageText(c.arrayName));
  }
}

TEST(WindowsCommandLine, EmptyItemsGiveTheUsageLine) {
  for (const wchar_t* arguments : {L"", LR"("")", LR"("" "")", LR"(")", LR"("" ")"}) {
    SCOPED_TRACE(fs::path(arguments).string());
    const ScratchDirectory scratch;
    const auto result = RunConverter(arguments, scratch.Path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "Usage: Dotsmith <filename.png>\r\n");
    EXPECT_TRUE(fs::is_empty(scratch.Path()));
  }
}

TEST(WindowsPaths, DrivesAndBackslashesDelimitNames) {
  const ScratchDirectory scratch;
  const std::wstring root = scratch.Path().wstring();
  const ConversionCase cases[] = {
      {L"icons.old\\logo", L"icons.old\\logo", L"icons.old\\logo.c", "logo"},
      {L"img\\logo.old.png", L"img\\logo.old.png", L"img\\logo.old.c", "logo.old"},
      {L"img/shape.png", L"img\\shape.png", L"img\\shape.c", "img/shape"},  // a slash is no delimiter
      {L"\".png\"", L".png", L".c", ""},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(fs::path(c.arguments).string());
    WriteImage(scratch.Path() / c.image);
    const auto result = RunConverter(c.arguments, scratch.Path());
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(testing_support::ReadFile(scratch.Path() / c.output), FirstPixelImageText(c.arrayName));
  }

  // An absolute path, as C:\icons.old\logo.
  WriteImage(scratch.Path() / L"abs.old" / L"pic");
  EXPECT_EQ(RunConverter(L"\"" + root + L"\\abs.old\\pic\"", fs::temp_directory_path()).out, "");
  EXPECT_EQ(testing_support::ReadFile(scratch.Path() / L"abs.old" / L"pic.c"), FirstPixelImageText("pic"));
}

TEST(WindowsPaths, DriveRelativePath) {
  // The test prefix shows drive C: again as drive D:; the program runs in the
  // D: view of the scratch directory and is given D:logo.png.
  const ScratchDirectory scratch;
  std::wstring onDriveD = scratch.Path().wstring();
  ASSERT_EQ(onDriveD.substr(0, 2), L"C:");
  onDriveD[0] = L'D';
  WriteImage(scratch.Path() / L"logo.png");
  const auto result = RunConverter(L"D:logo.png", onDriveD);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(testing_support::ReadFile(scratch.Path() / L"logo.c"), FirstPixelImageText("logo"));
}

TEST(WindowsText, ArrayNameGoesThroughTheAnsiCodePageWhileTheFileIsOpenedByItsUnicodeName) {
  ASSERT_EQ(::GetACP(), 1252U) << "the expected bytes are those of code page 1252";
  const ScratchDirectory scratch;
  // a with macron has the best-fit substitute a in code page 1252; the CJK ideograph has none.
  const std::wstring name = L"\u0101\u4E00\u00E9";
  WriteImage(scratch.Path() / (name + L".png"));
  const auto result = RunConverter(L"\"" + name + L".png\"", scratch.Path());
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(testing_support::ReadFile(scratch.Path() / (name + L".c")), FirstPixelImageText("a?\xE9"));
}

// The failure line for a missing file whose name holds e acute: 0xE9 in the
// ANSI code page 1252, 0x82 in the console's code page 437.
class WindowsStandardOutput : public ::testing::Test {
protected:
  std::wstring ExpectedLine() const {
    const std::wstring missing = fs::path(testing_support::MissingFileText()).wstring();
    return L"EFOpenError: Cannot open file \"" + (scratch_.Path() / L"caf\u00E9.png").wstring() + L"\". " + missing;
  }
  ScratchDirectory scratch_;
};

TEST_F(WindowsStandardOutput, FileAndPipeGetTheAnsiCodePage) {
  ASSERT_EQ(::GetACP(), 1252U);
  const std::string expected = InCodePage(ExpectedLine(), 1252) + "\r\n";
  ASSERT_NE(expected.find('\xE9'), std::string::npos);
  EXPECT_EQ(RunConverter(L"caf\u00E9.png", scratch_.Path(), OutputTo::File).out, expected);
  EXPECT_EQ(RunConverter(L"caf\u00E9.png", scratch_.Path(), OutputTo::Pipe).out, expected);
}

TEST_F(WindowsStandardOutput, ConsoleGetsItsOutputCodePage) {
  testing_support::TestConsole console;
  for (const UINT codePage : {437U, 1252U}) {
    SCOPED_TRACE(codePage);
    console.Clear();
    console.SetOutputCodePage(codePage);
    const auto result = RunConverter(L"caf\u00E9.png", scratch_.Path(), OutputTo::Console);
    EXPECT_EQ(result.status, 0);
    // The console decodes the bytes by its code page: the right bytes show e acute again.
    const std::wstring line = ExpectedLine();
    EXPECT_EQ(console.Screen(line.size()), line);
  }
  console.Clear();
  EXPECT_EQ(RunConverter(L"", scratch_.Path(), OutputTo::Console).status, 0);
  EXPECT_EQ(console.Screen(30), L"Usage: Dotsmith <filename.png>");
}

// Redirected output is a text file with a 128-byte buffer: a failure line that
// fills a block which the pipe refuses is reported on standard error with the
// system's code and status 1; a shorter line is dropped silently at the end.
TEST_F(WindowsStandardOutput, PipeWithoutReaderRefusesTheFailureLineButNotTheUsageLine) {
  // The code that the system gives a write into a pipe whose reader has gone.
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  ASSERT_TRUE(::CreatePipe(&read, &write, nullptr, 0));
  ::CloseHandle(read);
  DWORD put = 0;
  EXPECT_FALSE(::WriteFile(write, "x", 1, &put, nullptr));
  const DWORD code = ::GetLastError();
  ::CloseHandle(write);

  testing_support::WriteFile(scratch_.Path() / "bad.png", {'x'});  // its failure line is longer than one block
  const auto refused = RunConverter(L"bad.png", scratch_.Path(), OutputTo::PipeWithoutReader);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "Exception EInOutError in module Dotsmith.exe at 00000000.\r\nI/O error " +
                             std::to_string(code) + ".\r\n\r\n");
  const auto usage = RunConverter(L"", scratch_.Path(), OutputTo::PipeWithoutReader);
  EXPECT_EQ(usage.status, 0);
  EXPECT_EQ(usage.err, "");
}

}  // namespace
