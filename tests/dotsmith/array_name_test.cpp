// The array name comes from a file name, which comes from outside: a name that
// could end the declaration is refused before anything is written, and every
// other name is written as it stands. The judge of "harmless" is a C compiler.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "tests/support/first_pixel_image.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDirectory;

const fs::path kProgram = DOTSMITH_PROGRAM;

// Spells "keep", which the tests expect to read back when a refused name must leave an older
// output alone.
const testing_support::Bytes kOldOutput{'k', 'e', 'e', 'p'};

#ifndef _WIN32

// When the source does not compile, both symbol fields stay empty, so a count of 0 defined symbols
// also stands for "does not compile". The undefined symbols stay one text because the tests ask
// only whether there are any.
struct Compiled {
  bool compiles = false;
  std::vector<std::string> defined;  // nm --defined-only, one symbol a line
  std::string undefined;
};

// A final newline adds no empty line: "a\nb\n" gives "a" and "b", and an empty text gives no
// lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    // Without a further newline `end` is npos and the count is huge; substr cuts it to what is
    // left.
    lines.push_back(text.substr(start, end - start));
    // Leaving here matters: npos + 1 wraps to 0, and the loop would start over from the first line
    // without end.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// Compiles `source` as a firmware build would and reads the object's symbols.
Compiled CompileAndListSymbols(const fs::path& directory, const std::string& source) {
  const fs::path work = directory / "compile";
  fs::create_directories(work);
  // The source gets a fixed file name, so the array name under test reaches the compiler only as C
  // text and never becomes part of a shell command.
  testing_support::WriteFile(work / "out.c", testing_support::Bytes(source.begin(), source.end()));
  const std::string cd = "cd '" + work.string() + "' && ";
  Compiled result;
  // With -c nothing is linked, so a reference to a missing function does not fail here; it shows
  // up in nm's undefined list instead.
  result.compiles = std::system((cd + "gcc -std=c99 -c out.c -o out.o 2> errors.txt").c_str()) == 0;
  // Returns before nm runs, so an object left in this directory by an earlier call is not taken
  // for this source's.
  if (!result.compiles) return result;
  EXPECT_EQ(
      std::system((cd + "nm --defined-only out.o > defined.txt && nm --undefined-only out.o > undefined.txt").c_str()),
      0);
  result.defined = Lines(testing_support::ReadFile(work / "defined.txt"));
  result.undefined = testing_support::ReadFile(work / "undefined.txt");
  return result;
}

bool HaveCompiler() {
  return std::system("gcc --version > /dev/null 2>&1 && nm --version > /dev/null 2>&1") == 0;
}

TEST(ArrayNames, ThoseThatCouldEndTheDeclarationAreRefusedBeforeAnythingIsWritten) {
  const std::string refused[] = {
      "x[1];\n#include <stdlib.h>\nint evil(void){return system(\"echo INJECTED\");}\nunsigned char y",
      "a;int b",
      "a[1],b",
      "a=1",
      "a __asm__(\"x\")",
      "a __attribute__((section(\".boot\")))",
      "a[1]={1};int b",
      "f(void){}unsigned char a",
      "a<:1:>,b",
      "a<%",
      "a %:include <stdio.h>",
      "a?\?=",
      "a?\?(1?\?),b",
      "a'b",
      "a#b",
      "a\tb",
      "a\rb",
      "a\033b",
      "a\x7f",
  };
  bool keepOldOutput = false;
  for (const std::string& name : refused) {
    SCOPED_TRACE(name);
    const ScratchDirectory scratch;
    testing_support::WriteFile(scratch.Path() / (name + ".png"), testing_support::FirstPixelImage());
    // The flag flips before its first use, so the first, third, fifth name and so on meet an old
    // file.
    keepOldOutput = !keepOldOutput;  // half the cases meet an existing output file
    if (keepOldOutput) testing_support::WriteFile(scratch.Path() / (name + ".c"), kOldOutput);

    const auto result = testing_support::RunProgram(kProgram, {name + ".png"}, scratch.Path());
    // A refusal also ends with status 0; the printed line alone tells it from a success.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "EInOutError: Invalid file name - " + name + ".c\r\n");
    EXPECT_EQ(result.err, "");
    // Either way the refusal must come before the output is opened: opening it would empty the old
    // file or leave a new one behind.
    if (keepOldOutput) {
      EXPECT_EQ(testing_support::ReadFile(scratch.Path() / (name + ".c")), "keep");
    } else {
      EXPECT_FALSE(fs::exists(scratch.Path() / (name + ".c")));
    }
  }
}

TEST(ArrayNames, EveryOtherNameIsWrittenAsItStandsAndDefinesOneObjectAtMost) {
  if (!HaveCompiler()) GTEST_SKIP() << "skipped: gcc and nm are needed";
  struct Case {
    std::string name;
    bool compiles;  // by the C grammar; the others must fail to compile, never define more
  };
  // "const logo" and "static logo" compile because C lets these words follow "unsigned char". The
  // empty name, from a file called ".png", leaves a declaration with no identifier. The last name
  // holds a backslash, a u and four hex digits as ordinary characters, which C reads as an
  // accented letter.
  const Case cases[] = {
      {"logo", true},
      {"logo.old", false},
      {"my logo-1", false},
      {"logo@2x", false},
      {"a\\b", false},
      {"D:logo", false},
      {"", false},
      {"caf\xc3\xa9", true},
      {"\xe7\x8c\xab", true},
      {"const logo", true},
      {"static logo", true},
      {"a?b:c", false},
      {"a:b", false},
      {"50%", false},
      {"a%b", false},
      {"a&b|c^d~e!f+g", false},
      {"\\u00e9t\\u00e9", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchDirectory scratch;
    testing_support::WriteFile(scratch.Path() / (c.name + ".png"), testing_support::FirstPixelImage());
    const auto result = testing_support::RunProgram(kProgram, {c.name + ".png"}, scratch.Path());
    EXPECT_EQ(result.out, "");
    const std::string text = testing_support::ReadFile(scratch.Path() / (c.name + ".c"));
    EXPECT_EQ(text, testing_support::FirstPixelImageText(c.name));

    const Compiled compiled = CompileAndListSymbols(scratch.Path(), text);
    EXPECT_EQ(compiled.compiles, c.compiles);
    // A source that fails to compile yields no object and so defines nothing; the text comparison
    // above has already covered the name.
    if (!compiled.compiles) continue;
    // One defined symbol is the array itself, and no undefined one means that the name brought in
    // no use of anything outside.
    EXPECT_EQ(compiled.defined.size(), 1U) << testing::PrintToString(compiled.defined);
    EXPECT_EQ(compiled.undefined, "");
  }
}

TEST(ArrayNames, TheCompilersVerdictOnNamesThatCannotReachItHere) {
  // Refused names would have been code; names with a slash come only from
  // Windows paths, where a comment can start inside them.
  if (!HaveCompiler()) GTEST_SKIP() << "skipped: gcc and nm are needed";
  struct Case {
    std::string name;
    std::size_t defined;  // 0: does not compile
  };
  // "a;int b" ends one declaration and begins another, and a comma adds a second declarator, so
  // each defines two objects. In "img//logo" the comment swallows the rest of the line with its
  // opening brace, so the values that follow make no declaration.
  const Case cases[] = {{"a;int b", 2}, {"a[1],b", 2}, {"a,b", 2}, {"img//logo", 0}, {"img/logo", 0}};
  const ScratchDirectory scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The text comes straight from the test's helper, without running the program, so names it
    // refuses can be compiled too.
    const Compiled compiled = CompileAndListSymbols(scratch.Path(), testing_support::FirstPixelImageText(c.name));
    EXPECT_EQ(compiled.compiles, c.defined > 0);
    EXPECT_EQ(compiled.defined.size(), c.defined) << testing::PrintToString(compiled.defined);
  }
}

#else

// Gives the name's bytes in the system's ANSI code page, the form in which the tests expect it in
// messages and in the C text.
std::string Narrow(const std::wstring& text) {
  return testing_support::InCodePage(text, CP_ACP);
}

testing_support::ProgramResult Convert(const std::wstring& name, const fs::path& directory) {
  // The quotes keep a name with spaces together as one argument, and the wide command line carries
  // characters the code page may lack.
  return testing_support::RunCommandLine(kProgram, L"Dotsmith.exe \"" + name + L".png\"", directory);
}

TEST(ArrayNames, ThoseThatCouldEndTheDeclarationAreRefusedBeforeAnythingIsWritten) {
  // Only what a Windows file name can hold; a colon is a delimiter here, so "%:" cannot arise.
  const std::wstring refused[] = {L"a;int b", L"a[1],b", L"a=1", L"f(void){}unsigned char a", L"a'b", L"a#b"};
  bool keepOldOutput = false;
  for (const std::wstring& name : refused) {
    SCOPED_TRACE(Narrow(name));
    const ScratchDirectory scratch;
    testing_support::WriteFile(scratch.Path() / (name + L".png"), testing_support::FirstPixelImage());
    keepOldOutput = !keepOldOutput;
    if (keepOldOutput) testing_support::WriteFile(scratch.Path() / (name + L".c"), kOldOutput);

    const auto result = Convert(name, scratch.Path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "EInOutError: Invalid file name - " + Narrow(name) + ".c\r\n");
    if (keepOldOutput) {
      EXPECT_EQ(testing_support::ReadFile(scratch.Path() / (name + L".c")), "keep");
    } else {
      EXPECT_FALSE(fs::exists(scratch.Path() / (name + L".c")));
    }
  }
}

TEST(ArrayNames, CharactersTheCodePageTurnsIntoRefusedOnesAreRefused) {
  // Best fit writes the full-width semicolon and the Greek question mark as ";".
  for (const std::wstring name : {L"a\uFF1Bint b", L"a\u037Eint b", L"a\uFF3B1\uFF3D\uFF0Cb"}) {
    const std::string written = Narrow(name);
    SCOPED_TRACE(written);
    // Skipping ends the whole test at the first name that this code page does not turn into
    // punctuation.
    if (written.find_first_of(";[,") == std::string::npos) GTEST_SKIP() << "skipped: this code page has no best fit";
    const ScratchDirectory scratch;
    testing_support::WriteFile(scratch.Path() / (name + L".png"), testing_support::FirstPixelImage());
    EXPECT_EQ(Convert(name, scratch.Path()).out, "EInOutError: Invalid file name - " + written + ".c\r\n");
    // The file is looked for under its wide name, as a narrowed one would name a different file.
    EXPECT_FALSE(fs::exists(scratch.Path() / (name + L".c")));
  }
}

TEST(ArrayNames, EveryOtherNameIsWrittenAsItStands) {
  for (const std::wstring name : {L"logo.old", L"my logo-1", L"logo@2x", L"50%", L"a&b", L"caf\u00E9"}) {
    const std::string written = Narrow(name);
    SCOPED_TRACE(written);
    const ScratchDirectory scratch;
    testing_support::WriteFile(scratch.Path() / (name + L".png"), testing_support::FirstPixelImage());
    EXPECT_EQ(Convert(name, scratch.Path()).out, "");
    EXPECT_EQ(testing_support::ReadFile(scratch.Path() / (name + L".c")),
              testing_support::FirstPixelImageText(written));
  }
}

#endif

}  // namespace
