// The command line as GNU programs read it, and the combinations refused.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "dotpack/options.h"
#include "dotpack/targets.h"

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

TEST(Options, GeometryOpacityAndQuiet) {
  const auto defaults = Accepted({"a.png"}).options;
  EXPECT_FALSE(dotpack::Reshapes(defaults.geometry));
  EXPECT_FALSE(defaults.quiet);
  EXPECT_EQ(defaults.geometry.fit, dotpack::Fit::Contain);
  EXPECT_EQ(defaults.geometry.align, (dotpack::Alignment{0, 0}));
  EXPECT_EQ(defaults.geometry.background, dotpack::Background::Black);
  struct Case {
    std::vector<std::string> arguments;
    std::function<bool(const dotpack::Options<char>&)> holds;
  };
  using dotpack::Alignment;
  const std::vector<Case> cases{
      {{"--size=128x64"},
       [](const auto& o) {
         return o.geometry.size == dotpack::Size{128, 64};
       }},
      {{"--size", "1X65535"},
       [](const auto& o) {
         return o.geometry.size == dotpack::Size{1, 65535};
       }},
      {{"--size=8x8", "--fit=cover"}, [](const auto& o) { return o.geometry.fit == dotpack::Fit::Cover; }},
      {{"--size=8x8", "--fit=fill"}, [](const auto& o) { return o.geometry.fit == dotpack::Fit::Stretch; }},
      {{"--size=8x8", "--fit=original"}, [](const auto& o) { return o.geometry.fit == dotpack::Fit::None; }},
      {{"--size=8x8", "--align=top-left"},
       [](const auto& o) {
         return o.geometry.align == Alignment{-1, -1};
       }},
      {{"--size=8x8", "--align=southeast"},
       [](const auto& o) {
         return o.geometry.align == Alignment{1, 1};
       }},
      {{"--size=8x8", "--align=right"},
       [](const auto& o) {
         return o.geometry.align == Alignment{1, 0};
       }},
      {{"--size=8x8", "--align=north"},
       [](const auto& o) {
         return o.geometry.align == Alignment{0, -1};
       }},
      {{"--size=8x8", "--align=left", "--align=centre"}, [](const auto& o) { return o.geometry.align == Alignment{}; }},
      {{"--size=8x8", "--background=white"},
       [](const auto& o) { return o.geometry.background == dotpack::Background::White; }},
      {{"--rotate=270"}, [](const auto& o) { return o.geometry.rotation == dotpack::Rotation::ThreeQuarters; }},
      {{"--rotate", "90", "--flip=vertical"},
       [](const auto& o) {
         return o.geometry.rotation == dotpack::Rotation::Quarter && o.geometry.flip == dotpack::Flip::Vertical;
       }},
      {{"--alpha-mask"},
       [](const auto& o) { return o.rule.alphaOver == dotpack::AlphaOver::Mask && o.rule.maskLevel == 128; }},
      {{"--alpha-mask=1"}, [](const auto& o) { return o.rule.maskLevel == 1 && dotpack::NeedsColour(o.rule); }},
      {{"--alpha-mask", "--alpha-over=white"},
       [](const auto& o) { return o.rule.alphaOver == dotpack::AlphaOver::White; }},
      {{"--quiet"}, [](const auto& o) { return o.quiet; }},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.emplace_back("a.png");
    const auto o = Accepted(arguments).options;
    EXPECT_TRUE(c.holds(o)) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(o.inputs, std::vector<std::string>{"a.png"});
  }
  // Without "=" the mask's level is not taken from the next argument.
  EXPECT_EQ(Accepted({"--alpha-mask", "200", "a.png"}).options.inputs, (std::vector<std::string>{"200", "a.png"}));
  EXPECT_TRUE(dotpack::Reshapes(Accepted({"--flip=horizontal", "a.png"}).options.geometry));
}

TEST(Options, XbmRowsAreLeastSignificantBitFirst) {
  EXPECT_EQ(Accepted({"--format=xbm", "a.png"}).options.bitOrder, dotpack::BitOrder::Lsb);
  EXPECT_EQ(Accepted({"--format=pbm", "a.png"}).options.bitOrder, dotpack::BitOrder::Msb);
}

TEST(Options, ATargetFillsInWhatWasNotGivenWhereverItStands) {
  auto o = Accepted({"--for=u8g2", "a.png"}).options;
  EXPECT_EQ(o.target, dotpack::Target::U8g2);
  EXPECT_EQ(std::tuple(o.layout, o.bitOrder, o.storage, o.format),
            std::tuple(dotpack::Layout::Rows, dotpack::BitOrder::Lsb, dotpack::Storage::Progmem, dotpack::Format::C));
  for (const auto& arguments : std::vector<std::vector<std::string>>{{"--layout=pages", "--for=u8g2", "a.png"},
                                                                     {"--for=u8g2", "a.png", "--layout", "pages"}}) {
    o = Accepted(arguments).options;
    EXPECT_EQ(std::tuple(o.layout, o.storage), std::tuple(dotpack::Layout::Pages, dotpack::Storage::Progmem));
  }
  EXPECT_EQ(Accepted({"--storage=plain", "--for=adafruit-gfx", "a.png"}).options.storage, dotpack::Storage::Plain);
  EXPECT_EQ(Accepted({"--for=thingpulse-fast", "a.png"}).options.layout, dotpack::Layout::Columns);
  // A format with a layout of its own keeps it.
  o = Accepted({"--for=thingpulse-fast", "--format=xbm", "a.png"}).options;
  EXPECT_EQ(std::tuple(o.layout, o.bitOrder), std::tuple(dotpack::Layout::Rows, dotpack::BitOrder::Lsb));
  o = Accepted({"--for=lvgl9", "--format=bin", "a.png"}).options;
  EXPECT_EQ(std::tuple(o.format, o.storage), std::tuple(dotpack::Format::Bin, dotpack::Storage::Const));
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
      {{"--format=bin", "--storage=const", "a.png"}, "--storage needs --format c or xbm"},
      {{"--format=xbm", "--header", "a.png"}, "--header needs --format c"},
      {{"--header", "-o", "-", "a.png"}, "--header needs an output file, not -o -"},
      {{"--format=pbm", "--name=x", "a.png"}, "--name needs --format c or xbm"},
      {{"--preview", "-o-", "a.png"}, "--preview and -o - would both use standard output"},
      {{"--for=gfx", "a.png"},
       "invalid argument 'gfx' for '--for'; valid arguments: 'adafruit-gfx', 'adafruit-gfx-xbm', 'u8g2', "
       "'framebuffer', 'thingpulse-xbm', 'thingpulse-fast', 'lvgl8', 'lvgl9', 'gxepd2'"},
      {{"--fo=u8g2", "a.png"}, "option '--fo' is ambiguous"},
      {{"--for=framebuffer", "--bit-order=lsb", "a.png"}, "--bit-order needs --layout rows and --format c or bin"},
      {{"--format=pbm", "--layout=columns", "a.png"}, "--layout columns needs --format c or bin"},
      {{"--c89", "--format=pbm", "a.png"}, "--c89 needs --format c or xbm"},
      {{"--c89", "--for=lvgl8", "a.png"},
       "--for=lvgl8 writes LVGL's image descriptor, whose initializers need C99; leave out --c89"},
      {{"--alpha=white", "a.png"}, "option '--alpha' is ambiguous"},
      {{"--size=128", "a.png"},
       "invalid argument '128' for '--size'; valid arguments: WIDTHxHEIGHT, each from 1 to 65535"},
      {{"--size=0x64", "a.png"},
       "invalid argument '0x64' for '--size'; valid arguments: WIDTHxHEIGHT, each from 1 to 65535"},
      {{"--size=65536x1", "a.png"},
       "invalid argument '65536x1' for '--size'; valid arguments: WIDTHxHEIGHT, each from 1 to 65535"},
      {{"--size=8x8x8", "a.png"},
       "invalid argument '8x8x8' for '--size'; valid arguments: WIDTHxHEIGHT, each from 1 to 65535"},
      {{"--size=8x8", "--fit=squash", "a.png"},
       "invalid argument 'squash' for '--fit'; valid arguments: 'contain', 'cover', 'stretch', 'none', 'fill', "
       "'original'"},
      {{"--rotate=45", "a.png"}, "invalid argument '45' for '--rotate'; valid arguments: '0', '90', '180', '270'"},
      {{"--flip=both", "a.png"}, "invalid argument 'both' for '--flip'; valid arguments: 'horizontal', 'vertical'"},
      {{"--size=8x8", "--background=grey", "a.png"},
       "invalid argument 'grey' for '--background'; valid arguments: 'black', 'white'"},
      {{"--alpha-mask=256", "a.png"},
       "invalid argument '256' for '--alpha-mask'; valid arguments: a whole number from 0 to 255"},
      {{"--alpha-mask=", "a.png"},
       "invalid argument '' for '--alpha-mask'; valid arguments: a whole number from 0 to 255"},
      {{"--quiet=yes", "a.png"}, "option '--quiet' doesn't allow an argument"},
      {{"--fit=cover", "a.png"}, "--fit needs --size"},
      {{"--align=top", "a.png"}, "--align needs --size"},
      {{"--background=white", "--rotate=90", "a.png"}, "--background needs --size"},
      {{"--size=8x8", "--fit=stretch", "--align=top", "a.png"},
       "--align needs --fit contain, cover or none: stretch fills the size"},
      {{"--size=8x8", "--fit=cover", "--background=white", "a.png"},
       "--background needs --fit contain or none: the picture covers the whole size"},
      {{"--alpha-mask=9", "--threshold=9", "a.png"},
       "--threshold and --alpha-mask both set the level: give the opacity's as --alpha-mask=N"},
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
