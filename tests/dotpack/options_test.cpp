// The command line as GNU programs read it, and the combinations refused.
#include <gtest/gtest.h>

#include "dotpack/options.h"

namespace {

using dotpack::ParseCommandLine;
using Parsed = dotpack::ParsedCommandLine<char>;

Parsed Accepted(const std::vector<std::string>& arguments) {
  auto result = ParseCommandLine(arguments);
  if (const auto* error = std::get_if<dotpack::UsageError>(&result)) {
    ADD_FAILURE() << "refused: " << error->message;
    return {};
  }
  return std::get<Parsed>(result);
}

std::string Refusal(const std::vector<std::string>& arguments) {
  auto result = ParseCommandLine(arguments);
  if (const auto* error = std::get_if<dotpack::UsageError>(&result)) return error->message;
  ADD_FAILURE() << "accepted";
  return {};
}

TEST(Options, DefaultsAreDotsmithsRule) {
  const auto parsed = Accepted({"logo.png"});
  EXPECT_EQ(parsed.request, dotpack::Request::Convert);
  const auto& o = parsed.options;
  EXPECT_FALSE(dotpack::NeedsColour(o.rule));
  EXPECT_FALSE(o.rule.invert);
  EXPECT_EQ(o.layout, dotpack::Layout::Rows);
  EXPECT_EQ(o.bitOrder, dotpack::BitOrder::Msb);
  EXPECT_EQ(o.format, dotpack::Format::C);
  EXPECT_EQ(o.storage, dotpack::Storage::Plain);
  EXPECT_FALSE(o.name || o.output || o.header || o.preview);
  EXPECT_EQ(o.inputs, std::vector<std::string>{"logo.png"});
}

TEST(Options, ValuesJoinedSeparateOrAbbreviatedAndOptionsAmongInputs) {
  const auto o = Accepted({"a.png", "--threshold=100", "--dither", "atkinson", "--alpha-o=white", "--inv", "b.png",
                           "--layout", "pages", "--format=bin", "--", "--c.png", "-"})
                     .options;
  EXPECT_EQ(o.rule.threshold, 100);
  EXPECT_EQ(o.rule.dither, dotpack::Dither::Atkinson);
  EXPECT_EQ(o.rule.alphaOver, dotpack::AlphaOver::White);
  EXPECT_TRUE(o.rule.invert);
  EXPECT_EQ(o.layout, dotpack::Layout::Pages);
  EXPECT_EQ(o.format, dotpack::Format::Bin);
  EXPECT_EQ(o.inputs, (std::vector<std::string>{"a.png", "b.png", "--c.png", "-"}));
}

TEST(Options, OutputNameStorageHeaderAndTheLastOfARepeatedOption) {
  auto o = Accepted({"-oout.c", "--name", "splash_1", "--storage", "progmem", "--header", "--storage=const", "x.png"})
               .options;
  EXPECT_EQ(o.output, "out.c");
  EXPECT_EQ(o.name, "splash_1");
  EXPECT_EQ(o.storage, dotpack::Storage::Const);
  EXPECT_TRUE(o.header);
  o = Accepted({"-o", "-", "a.png", "b.png", "--bit-order", "lsb"}).options;
  EXPECT_TRUE(o.ToStandardOutput());
  EXPECT_EQ(o.bitOrder, dotpack::BitOrder::Lsb);
}

TEST(Options, XbmRowsAreLeastSignificantBitFirst) {
  EXPECT_EQ(Accepted({"--format=xbm", "a.png"}).options.bitOrder, dotpack::BitOrder::Lsb);
  EXPECT_EQ(Accepted({"--format=pbm", "a.png"}).options.bitOrder, dotpack::BitOrder::Msb);
}

TEST(Options, HelpAndVersionWinOverMissingInputs) {
  EXPECT_EQ(Accepted({"--help"}).request, dotpack::Request::Help);
  EXPECT_EQ(Accepted({"--vers"}).request, dotpack::Request::Version);
}

TEST(Options, UsageErrors) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{}, "no input file"},
      {{"--threshold"}, "option '--threshold' requires an argument"},
      {{"--frobnicate", "a.png"}, "unrecognized option '--frobnicate'"},
      {{"--h", "a.png"}, "option '--h' is ambiguous"},
      {{"--invert=yes", "a.png"}, "option '--invert' doesn't allow an argument"},
      {{"-x", "a.png"}, "invalid option -- 'x'"},
      {{"a.png", "-o"}, "option requires an argument -- 'o'"},
      {{"--threshold=256", "a.png"},
       "invalid argument '256' for '--threshold'; valid arguments: a whole number from 0 to 255"},
      {{"--threshold=-1", "a.png"},
       "invalid argument '-1' for '--threshold'; valid arguments: a whole number from 0 to 255"},
      {{"--threshold=1x", "a.png"},
       "invalid argument '1x' for '--threshold'; valid arguments: a whole number from 0 to 255"},
      {{"--dither=fs", "a.png"},
       "invalid argument 'fs' for '--dither'; valid arguments: 'floyd-steinberg', 'atkinson', 'ordered'"},
      {{"--name=1logo", "a.png"},
       "invalid argument '1logo' for '--name'; valid arguments: a C identifier (letters, digits and '_', not a "
       "keyword)"},
      {{"--name=int", "a.png"},
       "invalid argument 'int' for '--name'; valid arguments: a C identifier (letters, digits and '_', not a keyword)"},
      {{"-o", "x.c", "a.png", "b.png"}, "-o FILE takes one input; -o - writes them all to standard output"},
      {{"--format=xbm", "--layout=pages", "a.png"}, "--layout pages needs --format c or bin"},
      {{"--layout=pages", "--bit-order=msb", "a.png"}, "--bit-order needs --layout rows and --format c or bin"},
      {{"--format=pbm", "--bit-order=msb", "a.png"}, "--bit-order needs --layout rows and --format c or bin"},
      {{"--format=bin", "--storage=const", "a.png"}, "--storage needs --format c"},
      {{"--format=xbm", "--header", "a.png"}, "--header needs --format c"},
      {{"--header", "-o", "-", "a.png"}, "--header needs an output file, not -o -"},
      {{"--format=pbm", "--name=x", "a.png"}, "--name needs --format c or xbm"},
      {{"--preview", "-o-", "a.png"}, "--preview and -o - would both use standard output"},
  };
  for (const auto& [arguments, message] : cases) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    EXPECT_EQ(Refusal(arguments), message);
  }
}

TEST(Options, WideArgumentsKeepTheirCharacters) {
  const auto result = ParseCommandLine(std::vector<std::wstring>{L"--format=xbm", L"\u00e9t\u00e9.png", L"-o\u4e2d"});
  ASSERT_TRUE(std::holds_alternative<dotpack::ParsedCommandLine<wchar_t>>(result));
  const auto& o = std::get<dotpack::ParsedCommandLine<wchar_t>>(result).options;
  EXPECT_EQ(o.format, dotpack::Format::Xbm);
  EXPECT_EQ(o.inputs, std::vector<std::wstring>{L"\u00e9t\u00e9.png"});
  EXPECT_EQ(o.output, std::wstring(L"\u4e2d"));
  const auto refused = ParseCommandLine(std::vector<std::wstring>{L"--name=caf\u00e9", L"a.png"});
  EXPECT_TRUE(std::holds_alternative<dotpack::UsageError>(refused));
}

}  // namespace
