// The bash completion the build writes, run in bash as bash runs it: the
// words of the line in COMP_WORDS, the one completed in COMP_CWORD.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;

const fs::path kCompletion = DOTPACK_COMPLETION;

// A word for bash, in single quotes.
std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The replies in order: bash sorts them before it shows them.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start = end + 1)) {
    if (end > start) lines.push_back(text.substr(start, end - start));
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

class Completion : public ::testing::Test {
protected:
  void SetUp() override {
    if (::access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "/bin/bash is missing";
  }

  // What the completion offers for the last of `words`, one reply a line.
  testing_support::ProgramResult Offers(const std::vector<std::string>& words) {
    std::string line = "source " + Quoted(kCompletion.string()) + " && COMP_WORDS=(";
    for (const std::string& word : words) line += Quoted(word) + " ";
    line +=
        ") && COMP_CWORD=" + std::to_string(words.size() - 1) + " && _dotpack && printf '%s\\n' \"${COMPREPLY[@]}\"";
    return testing_support::RunProgram("/bin/bash", {"--norc", "-c", line}, scratch_.Path());
  }
  [[nodiscard]] const fs::path& Dir() const { return scratch_.Path(); }

private:
  testing_support::ScratchDirectory scratch_;
};

TEST_F(Completion, IsBoundToDotpack) {
  const auto result = testing_support::RunProgram(
      "/bin/bash", {"--norc", "-c", "source " + Quoted(kCompletion.string()) + " && complete -p dotpack"}, Dir());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "complete -F _dotpack dotpack\n");
}

TEST_F(Completion, OptionsValuesAndFiles) {
  for (const char* name : {"logo.png", "logo.c", "icons"}) {
    if (std::string(name) == "icons") {
      fs::create_directory(Dir() / name);
    } else {
      testing_support::WriteFile(Dir() / name, {});
    }
  }
  struct Case {
    std::vector<std::string> words;
    std::string offers;
  };
  const std::vector<Case> cases{
      {{"dotpack", "--di"}, "--dither=\n"},
      {{"dotpack", "--h"}, "--header\n--help\n"},
      {{"dotpack", "-"}, ""},  // every option: checked below
      // "--dither=fl" as bash splits it at '=', and whole where COMP_WORDBREAKS lacks '='.
      {{"dotpack", "--dither", "=", "fl"}, "floyd-steinberg\n"},
      {{"dotpack", "--dither", "="}, "floyd-steinberg\natkinson\nordered\nnone\n"},
      {{"dotpack", "--dither=o"}, "--dither=ordered\n"},
      {{"dotpack", "--layout", "p"}, "pages\n"},
      {{"dotpack", "--for", "lv"}, "lvgl8\nlvgl9\n"},
      {{"dotpack", "--storage", "=", ""}, "plain\nconst\nprogmem\n"},
      {{"dotpack", "--threshold", ""}, ""},
      {{"dotpack", "-o", "lo"}, "logo.c\nlogo.png\n"},
      {{"dotpack", "--output", "=", "ic"}, "icons\n"},
      {{"dotpack", "--invert", "logo.p"}, "logo.png\n"},
      // An optional value only follows '=': the next word is an image.
      {{"dotpack", "--alpha-m"}, "--alpha-mask\n"},
      {{"dotpack", "--alpha-mask", "logo.p"}, "logo.png\n"},
      {{"dotpack", "--fit", "c"}, "contain\ncover\n"},
      {{"dotpack", "--align", "=", "top-"}, "top-left\ntop-right\n"},
      {{"dotpack", "i"}, "icons\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    const auto result = Offers(c.words);
    EXPECT_EQ(result.status, 0) << result.err;
    if (c.words.back() == "-") {
      for (const char* option : {"--threshold=\n", "--size=\n", "--alpha-mask\n", "--quiet\n", "--invert\n",
                                 "--output=\n", "-o\n", "-h\n", "--help\n", "--for=\n", "--c89\n", "--version\n"}) {
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
      }
    } else {
      EXPECT_EQ(Lines(result.out), Lines(c.offers));
    }
  }
}

}  // namespace
