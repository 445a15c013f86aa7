// The command line as GNU programs read it, and the combinations refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>

#include "dotpack/options.h"
#include "dotpack/targets.h"

namespace {

using dotpack::ParseCommandLine;
using Parsed = dotpack::ParsedCommandLine<char>;

// Hands argument lists straight to ParseCommandLine, without starting a process, and checks the
// variant it returns: a ParsedCommandLine with request and options, or a UsageError with its
// message. Accepted and Refusal unwrap the side a test expects; on the other side they record a
// failure and return an empty value, so the test runs on. Larger tests are tables whose rows pair
// arguments with a condition on the options or with the exact text of the refusal. Tests that need
// wide characters or a SystemHabits call the parser themselves.
Parsed Accepted(const std::vector<std::string>& arguments) {
  auto result = ParseCommandLine(arguments);
  if (const auto* error = std::get_if<dotpack::UsageError>(&result)) {
    ADD_FAILURE() << "refused: " << error->message;
    return {};
  }
  return std::get<Parsed>(result);
}

// Mirrors Accepted for refused command lines. The message is a narrow string, so expected texts
// can be plain literals.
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
  // Name and output stay unset and are not filled in from logo.png, so later code can tell a given
  // name from one it must derive.
  EXPECT_FALSE(o.name || o.output || o.header || o.preview);
  EXPECT_EQ(o.inputs, std::vector<std::string>{"logo.png"});
}

TEST(Options, ValuesJoinedSeparateOrAbbreviatedAndOptionsAmongInputs) {
  // --alpha-o is the shortest form of --alpha-over that --alpha-mask does not share. After the
  // bare "--" an argument that starts with dashes is an input, and a single "-" is an input too,
  // not an option.
  const auto o = Accepted({"a.png", "--threshold=100", "--dither", "atkinson", "--alpha-o=white", "--inv", "b.png",
                           "--layout", "pages", "--format=bin", "--", "--c.png", "-"})
                     .options;
  EXPECT_EQ(o.rule.threshold, 100);
  EXPECT_EQ(o.rule.dither, dotpack::Dither::Atkinson);
  EXPECT_EQ(o.rule.alphaOver, dotpack::AlphaOver::White);
  EXPECT_TRUE(o.rule.invert);
  EXPECT_EQ(o.layout, dotpack::Layout::Pages);
  EXPECT_EQ(o.format, dotpack::Format::Bin);
  // Inputs keep their order on the command line, although options and their separate values stand
  // between them.
  EXPECT_EQ(o.inputs, (std::vector<std::string>{"a.png", "b.png", "--c.png", "-"}));
}

TEST(Options, OutputNameStorageHeaderAndTheLastOfARepeatedOption) {
  // Shows -o with its value joined on, values in separate arguments, and --storage given twice:
  // progmem comes first, const comes last and wins.
  auto o = Accepted({"-oout.c", "--name", "splash_1", "--storage", "progmem", "--header", "--storage=const", "x.png"})
               .options;
  EXPECT_EQ(o.output, "out.c");
  EXPECT_EQ(o.name, "splash_1");
  EXPECT_EQ(o.storage, dotpack::Storage::Const);
  EXPECT_TRUE(o.header);
  // With "-" as the output, two inputs are accepted, where a file name after -o would be refused.
  o = Accepted({"-o", "-", "a.png", "b.png", "--bit-order", "lsb"}).options;
  EXPECT_TRUE(o.ToStandardOutput());
  EXPECT_EQ(o.bitOrder, dotpack::BitOrder::Lsb);
}

TEST(Options, GeometryOpacityAndQuiet) {
  const auto defaults = Accepted({"a.png"}).options;
  // Checks that a plain command line leaves the picture's shape alone, although fit, alignment and
  // background already hold values. Those only matter once a size is given.
  EXPECT_FALSE(dotpack::Reshapes(defaults.geometry));
  EXPECT_FALSE(defaults.quiet);
  EXPECT_EQ(defaults.geometry.fit, dotpack::Fit::Contain);
  // The first number is horizontal and the second vertical: -1 is left or top, 1 is right or
  // bottom, and 0 is the middle. So {0, 0} is the centre and top-left is {-1, -1}.
  EXPECT_EQ(defaults.geometry.align, (dotpack::Alignment{0, 0}));
  EXPECT_EQ(defaults.geometry.background, dotpack::Background::Black);
  struct Case {
    std::vector<std::string> arguments;
    // A predicate and not an expected value, since each row concerns a different field of the
    // options.
    std::function<bool(const dotpack::Options<char>&)> holds;
  };
  using dotpack::Alignment;
  // Some rows use second names for a value: fill for stretch, original for none, southeast for
  // bottom-right, north for top. Others pin down precedence: of two --align options the last one
  // counts, and --alpha-over=white after --alpha-mask takes the place of the mask. --alpha-mask
  // without a number uses level 128.
  const std::vector<Case> cases{
      {{"--size=128x64"},
       [](const auto& o) {
         return o.geometry.size == dotpack::Size{128, 64};
       }},
      {{"--size", "1X65535"},
       [](const auto& o) {
         // The capital X is accepted between the numbers, and 1 and 65535 are the two ends of the
         // range a side may have.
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
    // The input is added directly behind the row's options, so this also shows that an option took
    // no more than its own value. A bare --alpha-mask must not swallow a.png, and the separate
    // 1X65535 after --size must not end up among the inputs.
    EXPECT_EQ(o.inputs, std::vector<std::string>{"a.png"});
  }
  // Without "=" the mask's level is not taken from the next argument.
  EXPECT_EQ(Accepted({"--alpha-mask", "200", "a.png"}).options.inputs, (std::vector<std::string>{"200", "a.png"}));
  // A flip counts as reshaping on its own, without a size.
  EXPECT_TRUE(dotpack::Reshapes(Accepted({"--flip=horizontal", "a.png"}).options.geometry));
}

TEST(Options, XbmRowsAreLeastSignificantBitFirst) {
  // The format alone switches the bit order, with no --bit-order given. PBM keeps the default,
  // most significant bit first.
  EXPECT_EQ(Accepted({"--format=xbm", "a.png"}).options.bitOrder, dotpack::BitOrder::Lsb);
  EXPECT_EQ(Accepted({"--format=pbm", "a.png"}).options.bitOrder, dotpack::BitOrder::Msb);
}

TEST(Options, ATargetFillsInWhatWasNotGivenWhereverItStands) {
  // The one option sets the bit order to Lsb and the storage to Progmem, both different from the
  // defaults; layout and format come out as they would without it.
  auto o = Accepted({"--for=u8g2", "a.png"}).options;
  EXPECT_EQ(o.target, dotpack::Target::U8g2);
  EXPECT_EQ(std::tuple(o.layout, o.bitOrder, o.storage, o.format),
            std::tuple(dotpack::Layout::Rows, dotpack::BitOrder::Lsb, dotpack::Storage::Progmem, dotpack::Format::C));
  // The same two options in both orders. The given layout wins either way, so the target's values
  // can only be filled in after the whole line has been read, and the storage, which was not
  // given, still comes from the target.
  for (const auto& arguments : std::vector<std::vector<std::string>>{{"--layout=pages", "--for=u8g2", "a.png"},
                                                                     {"--for=u8g2", "a.png", "--layout", "pages"}}) {
    o = Accepted(arguments).options;
    EXPECT_EQ(std::tuple(o.layout, o.storage), std::tuple(dotpack::Layout::Pages, dotpack::Storage::Progmem));
  }
  // Plain is also the default, yet it must win over the target's progmem. The parser therefore has
  // to remember that an option was given; comparing its value with the default would not tell.
  EXPECT_EQ(Accepted({"--storage=plain", "--for=adafruit-gfx", "a.png"}).options.storage, dotpack::Storage::Plain);
  EXPECT_EQ(Accepted({"--for=thingpulse-fast", "a.png"}).options.layout, dotpack::Layout::Columns);
  // A format with a layout of its own keeps it.
  o = Accepted({"--for=thingpulse-fast", "--format=xbm", "a.png"}).options;
  // This target asks for columns when it stands alone. XBM is written in rows, least significant
  // bit first, and since the columns came from the target and not from --layout, they give way
  // without an error.
  EXPECT_EQ(std::tuple(o.layout, o.bitOrder), std::tuple(dotpack::Layout::Rows, dotpack::BitOrder::Lsb));
  o = Accepted({"--for=lvgl9", "--format=bin", "a.png"}).options;
  // The given format replaces the target's own, while the storage is still filled in as Const.
  // Typing --storage=const together with --format=bin would be refused, so that check concerns
  // only what the user gave.
  EXPECT_EQ(std::tuple(o.format, o.storage), std::tuple(dotpack::Format::Bin, dotpack::Storage::Const));
}

TEST(Options, HelpAndVersionWinOverMissingInputs) {
  // Without an input a plain command line is refused with "no input file", so the request has to
  // be recognised before inputs are counted. The abbreviation --vers shows that this holds for
  // shortened options too.
  EXPECT_EQ(Accepted({"--help"}).request, dotpack::Request::Help);
  EXPECT_EQ(Accepted({"--vers"}).request, dotpack::Request::Version);
}

// Holds the refusals to their exact wording. Messages about an option name repeat it as typed,
// with any "=VALUE" behind it when it is ambiguous or nameless. Messages about a value repeat the
// value as typed but give the option its full name, so --alpha-o= is reported as --alpha-over.
TEST(Options, UsageErrors) {
  // Roughly in order: malformed options, bad values, then combinations that contradict each other.
  // An empty value begins every word of a list, so it is reported as ambiguous and not as invalid.
  // The word north- begins nothing, because northwest has no hyphen, whereas Top- begins both
  // top-left and top-right. In 0x64 the width is 0 and so below the range. The values given with
  // --fit, --align and --background come with --size=8x8 where the value itself is to be tested,
  // and without it where the missing size is.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{}, "no input file"},
      {{"--threshold"}, "option '--threshold' requires an argument"},
      {{"--frobnicate", "a.png"}, "unrecognized option '--frobnicate'"},
      {{"--h", "a.png"}, "option '--h' is ambiguous; possibilities: '--header' '--help'"},
      {{"--=x", "a.png"}, "option '--=x' has no name; write --NAME=VALUE or --NAME VALUE"},
      {{"--=", "a.png"}, "option '--=' has no name; write --NAME=VALUE or --NAME VALUE"},
      {{"-hx", "a.png"}, "invalid option -- 'x'"},
      {{"-xh", "a.png"}, "invalid option -- 'x'"},
      {{"--invert=yes", "a.png"}, "option '--invert' doesn't allow an argument"},
      {{"-x", "a.png"}, "invalid option -- 'x'"},
      {{"a.png", "-o"}, "option requires an argument -- 'o'"},
      {{"--threshold=256", "a.png"},
       "invalid argument '256' for '--threshold'; valid arguments: a whole number from 0 to 255"},
      {{"--threshold=-1", "a.png"},
       "invalid argument '-1' for '--threshold'; valid arguments: a whole number from 0 to 255"},
      {{"--threshold=1x", "a.png"},
       "invalid argument '1x' for '--threshold'; valid arguments: a whole number from 0 to 255"},
      {{"--dither=floyd-x", "a.png"},
       "invalid argument 'floyd-x' for '--dither'; valid arguments: 'floyd-steinberg', 'atkinson', 'ordered', 'none'"},
      {{"--dither=fsx", "a.png"},
       "invalid argument 'fsx' for '--dither'; valid arguments: 'floyd-steinberg', 'atkinson', 'ordered', 'none'"},
      {{"--alpha-o=", "a.png"}, "ambiguous argument '' for '--alpha-over'; possibilities: 'black' 'white'"},
      {{"--size=8x8", "--fit=c", "a.png"}, "ambiguous argument 'c' for '--fit'; possibilities: 'contain' 'cover'"},
      {{"--size=8x8", "--align=Top-", "a.png"},
       "ambiguous argument 'Top-' for '--align'; possibilities: 'top-left' 'top-right'"},
      {{"--size=8x8", "--align=north-", "a.png"},
       "invalid argument 'north-' for '--align'; valid arguments: 'center', 'centre', 'top', 'bottom', 'left', "
       "'right', 'top-left', 'top-right', 'bottom-left', 'bottom-right', 'north', 'south', 'west', 'east', "
       "'northwest', 'northeast', 'southwest', 'southeast'"},
      {{"--for=lvgl", "a.png"}, "ambiguous argument 'lvgl' for '--for'; possibilities: 'lvgl8' 'lvgl9'"},
      {{"--for=THINGPULSE", "a.png"},
       "ambiguous argument 'THINGPULSE' for '--for'; possibilities: 'thingpulse-xbm' 'thingpulse-fast'"},
      {{"--layout=", "a.png"}, "ambiguous argument '' for '--layout'; possibilities: 'rows' 'pages' 'columns'"},
      {{"--name=1logo", "a.png"},
       "invalid argument '1logo' for '--name'; valid arguments: a C identifier (letters, digits and '_', not a "
       "keyword)"},
      {{"--name=int", "a.png"},
       "invalid argument 'int' for '--name'; valid arguments: a C identifier (letters, digits and '_', not a keyword)"},
      {{"-o", "x.c", "a.png", "b.png"},
       "-o FILE takes one input; -o FOLDER/ writes each into FOLDER, -o - all to standard output"},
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
      {{"--fo=u8g2", "a.png"}, "option '--fo=u8g2' is ambiguous; possibilities: '--format' '--for'"},
      {{"--for=framebuffer", "--bit-order=lsb", "a.png"}, "--bit-order needs --layout rows and --format c or bin"},
      {{"--format=pbm", "--layout=columns", "a.png"}, "--layout columns needs --format c or bin"},
      {{"--c89", "--format=pbm", "a.png"}, "--c89 needs --format c or xbm"},
      {{"--c89", "--for=lvgl8", "a.png"},
       "--for=lvgl8 writes LVGL's image descriptor, whose initializers need C99; leave out --c89"},
      {{"--alpha=white", "a.png"}, "option '--alpha=white' is ambiguous; possibilities: '--alpha-over' '--alpha-mask'"},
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
      // A number is never short for another.
      {{"--rotate=27", "a.png"}, "invalid argument '27' for '--rotate'; valid arguments: '0', '90', '180', '270'"},
      {{"--rotate=1", "a.png"}, "invalid argument '1' for '--rotate'; valid arguments: '0', '90', '180', '270'"},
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
    // Refusal returns an empty string for a line that was accepted, so such a row fails twice:
    // once as accepted and once for its message.
    EXPECT_EQ(Refusal(arguments), message);
  }
}

// Values as users of other converters and of Arduino write them: any case,
// abbreviated, the other tools' words; a word written in full wins over a
// longer one it begins.
TEST(Options, ValuesInAnyCaseAbbreviatedOrInOtherConvertersWords) {
  using dotpack::BitOrder;
  using dotpack::Dither;
  using dotpack::Format;
  using dotpack::Layout;
  using dotpack::Storage;
  using dotpack::Target;
  // The member defaults equal the parser's own, so a row names only what its option changes. C++
  // wants designated initializers in the order of the members, so moving a member here means
  // reordering the rows that name it.
  struct Case {
    std::string option;
    Dither dither = Dither::None;
    Layout layout = Layout::Rows;
    BitOrder bitOrder = BitOrder::Msb;
    Format format = Format::C;
    Storage storage = Storage::Plain;
    // Stays empty unless --for was given. A target is remembered as such, besides the layout, bit
    // order and storage it fills in.
    std::optional<Target> target{};
  };
  // An abbreviation may fit several spellings as long as they mean one value, as floyd does for
  // floyd-steinberg and FloydSteinberg. Rows with --for, and the row --format=x, list further
  // fields because those options bring a bit order, a layout or a storage with them.
  const std::vector<Case> cases{
      {.option = "--storage=PROGMEM", .storage = Storage::Progmem},
      {.option = "--storage=Const", .storage = Storage::Const},
      {.option = "--storage=prog", .storage = Storage::Progmem},
      {.option = "--dither=floyd", .dither = Dither::FloydSteinberg},
      {.option = "--dither=fs", .dither = Dither::FloydSteinberg},
      {.option = "--dither=FloydSteinberg", .dither = Dither::FloydSteinberg},
      {.option = "--dither=Floyd-Steinberg", .dither = Dither::FloydSteinberg},
      {.option = "--dither=atk", .dither = Dither::Atkinson},
      {.option = "--dither=bayer", .dither = Dither::Ordered},
      {.option = "--dither=ORD", .dither = Dither::Ordered},
      {.option = "--dither=none", .dither = Dither::None},
      {.option = "--layout=vertical", .layout = Layout::Pages},
      {.option = "--layout=Vert", .layout = Layout::Pages},
      {.option = "--layout=HORIZONTAL", .layout = Layout::Rows},
      {.option = "--layout=col", .layout = Layout::Columns},
      {.option = "--layout=page", .layout = Layout::Pages},
      {.option = "--bit-order=LSB", .bitOrder = BitOrder::Lsb},
      {.option = "--bit-order=lsbfirst", .bitOrder = BitOrder::Lsb},
      {.option = "--bit-order=MSBFIRST", .bitOrder = BitOrder::Msb},
      {.option = "--bit-order=lsb-first", .bitOrder = BitOrder::Lsb},
      {.option = "--bit-order=ms", .bitOrder = BitOrder::Msb},  // msb, msb-first and msbfirst mean one thing
      {.option = "--format=raw", .format = Format::Bin},
      {.option = "--format=BIN", .format = Format::Bin},
      {.option = "--format=x", .bitOrder = BitOrder::Lsb, .format = Format::Xbm},
      {.option = "--format=C", .format = Format::C},
      {.option = "--for=U8G2", .bitOrder = BitOrder::Lsb, .storage = Storage::Progmem, .target = Target::U8g2},
      {.option = "--for=u8", .bitOrder = BitOrder::Lsb, .storage = Storage::Progmem, .target = Target::U8g2},
      {.option = "--for=adafruit-gfx", .storage = Storage::Progmem, .target = Target::AdafruitGfx},
      {.option = "--for=Adafruit-GFX-X",
       .bitOrder = BitOrder::Lsb,
       .storage = Storage::Progmem,
       .target = Target::AdafruitGfxXbm},
      {.option = "--for=frame", .layout = Layout::Pages, .storage = Storage::Progmem, .target = Target::Framebuffer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    const auto o = Accepted({c.option, "a.png"}).options;
    // All six fields are compared for every row, so an option that changes something besides its
    // own field fails, even if its own value is right.
    EXPECT_EQ(o.rule.dither, c.dither);
    EXPECT_EQ(o.layout, c.layout);
    EXPECT_EQ(o.bitOrder, c.bitOrder);
    EXPECT_EQ(o.format, c.format);
    EXPECT_EQ(o.storage, c.storage);
    EXPECT_EQ(o.target, c.target);
  }
  // The picture's words take the same habits.
  struct GeometryCase {
    std::vector<std::string> arguments;
    // Takes only the geometry, as these rows concern no other part of the options.
    std::function<bool(const dotpack::Geometry&)> holds;
  };
  // The word c is enough for --align, because center and centre are the same place, while for
  // --fit it is refused as it could be contain or cover. Rows with fit, alignment or background
  // carry a size, without which those options are refused; a flip needs none.
  const std::vector<GeometryCase> geometry{
      {{"--size=8x8", "--fit=COVER"}, [](const auto& g) { return g.fit == dotpack::Fit::Cover; }},
      {{"--size=8x8", "--fit=str"}, [](const auto& g) { return g.fit == dotpack::Fit::Stretch; }},
      {{"--size=8x8", "--fit=Orig"}, [](const auto& g) { return g.fit == dotpack::Fit::None; }},
      {{"--size=8x8", "--align=c"}, [](const auto& g) { return g.align == dotpack::Alignment{}; }},
      {{"--size=8x8", "--align=TOP"},
       [](const auto& g) {
         return g.align == dotpack::Alignment{0, -1};
       }},
      {{"--size=8x8", "--align=bottom-r"},
       [](const auto& g) {
         return g.align == dotpack::Alignment{1, 1};
       }},
      {{"--size=8x8", "--align=NorthWest"},
       [](const auto& g) {
         return g.align == dotpack::Alignment{-1, -1};
       }},
      {{"--size=8x8", "--background=W"}, [](const auto& g) { return g.background == dotpack::Background::White; }},
      {{"--flip=H"}, [](const auto& g) { return g.flip == dotpack::Flip::Horizontal; }},
      {{"--flip=Vert"}, [](const auto& g) { return g.flip == dotpack::Flip::Vertical; }},
  };
  for (const GeometryCase& c : geometry) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    std::vector<std::string> arguments = c.arguments;
    arguments.emplace_back("a.png");
    // The object returned by Accepted lives until the end of the statement, so the reference
    // handed to the predicate is valid while it runs.
    EXPECT_TRUE(c.holds(Accepted(arguments).options.geometry));
  }
  // Names and paths keep their case.
  const auto o = Accepted({"--name=Logo_A", "-o", "Out.C", "Pic.PNG"}).options;
  EXPECT_EQ(o.name, "Logo_A");
  EXPECT_EQ(o.output, "Out.C");
  EXPECT_EQ(o.inputs, std::vector<std::string>{"Pic.PNG"});
}

TEST(Options, ShortOptionsAloneAndTogether) {
  EXPECT_EQ(Accepted({"-h"}).request, dotpack::Request::Help);
  // Parsing stops at -h, so the unknown option behind it is not reported.
  EXPECT_EQ(Accepted({"a.png", "-h", "--frobnicate"}).request, dotpack::Request::Help);
  // In a group of letters the ones after h are still looked at: o is a known option and finds its
  // value in x.c, so help is given, whereas -hx is refused for its x.
  EXPECT_EQ(Accepted({"-ho", "x.c"}).request, dotpack::Request::Help);
  // Everything behind the o in the same argument is its value, so this names an output file called
  // h and does not ask for help.
  EXPECT_EQ(Accepted({"-oh", "a.png"}).options.output, "h");
  // A dash alone is an input, standard input, while the same dash joined to -o names the output.
  EXPECT_EQ(Accepted({"-", "-o-"}).options.inputs, std::vector<std::string>{"-"});
}

TEST(Options, SlashQuestionMarkAsksForHelpWhereTheSystemSaysSo) {
  // The habit is passed in as data and not read from the system, so this test runs the same way on
  // every platform.
  dotpack::SystemHabits<wchar_t> windows;
  windows.slashQuestionMarkAsksForHelp = true;
  const auto help = ParseCommandLine(std::vector<std::wstring>{L"a.png", L"/?"}, windows);
  // std::get throws when the variant holds the other type, so the check before it is a fatal one.
  ASSERT_TRUE(std::holds_alternative<dotpack::ParsedCommandLine<wchar_t>>(help));
  EXPECT_EQ(std::get<dotpack::ParsedCommandLine<wchar_t>>(help).request, dotpack::Request::Help);
  // After "--", and on a system without the habit, it is a file's name.
  for (const auto& [arguments, habits] :
       {std::pair{std::vector<std::wstring>{L"--", L"/?"}, windows},
        std::pair{std::vector<std::wstring>{L"/?"}, dotpack::SystemHabits<wchar_t>{}}}) {
    const auto parsed = ParseCommandLine(arguments, habits);
    ASSERT_TRUE(std::holds_alternative<dotpack::ParsedCommandLine<wchar_t>>(parsed));
    // The argument must come through unchanged as an input, which shows that it was treated
    // neither as a request nor as an unknown option.
    EXPECT_EQ(std::get<dotpack::ParsedCommandLine<wchar_t>>(parsed).options.inputs, std::vector<std::wstring>{L"/?"});
  }
}

TEST(Options, AnOutputFolderTakesEveryInput) {
  dotpack::SystemHabits<char> habits;
  // Stands in for a look at the disk: only icons counts as an existing folder, so the test needs
  // no files.
  habits.isFolder = [](const std::string& path) { return path == "icons"; };
  struct Case {
    std::vector<std::string> arguments;
    bool folder;
  };
  // A name is a folder if it ends in a slash, whether or not it exists, or if isFolder says so.
  // out/ passes by its slash although isFolder denies it, icons passes by the lookup, and icons.c
  // by neither. A folder also lifts the limit of one input.
  const std::vector<Case> cases{
      {{"-o", "out/", "a.png", "b.png"}, true}, {{"--output=icons", "a.png", "b.png"}, true},
      {{"-o", "icons", "a.png"}, true},         {{"-o", "icons.c", "a.png"}, false},
      {{"-o", "out\\", "a.png"}, false},  // a backslash ends no folder's name here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const auto parsed = ParseCommandLine(c.arguments, habits);
    ASSERT_TRUE(std::holds_alternative<Parsed>(parsed));
    EXPECT_EQ(std::get<Parsed>(parsed).options.outputIsFolder, c.folder);
  }
  // Refusal parses without the habits above, so nothing says that icons is a folder. It is then an
  // output file, and two inputs for one file are refused.
  EXPECT_EQ(Refusal({"-o", "icons", "a.png", "b.png"}),
            "-o FILE takes one input; -o FOLDER/ writes each into FOLDER, -o - all to standard output");
  dotpack::SystemHabits<wchar_t> windows;
  // These delimiters are added to the slash and do not replace it, as out/ in the list below still
  // names a folder.
  windows.folderDelimiters = L"\\:";
  for (const std::wstring output : {L"out\\", L"D:", L"out/"}) {
    // Two inputs are accepted only when the output is a folder, so the parse itself already
    // depends on the delimiter at the end of the name.
    const auto parsed = ParseCommandLine(std::vector<std::wstring>{L"-o", output, L"a.png", L"b.png"}, windows);
    ASSERT_TRUE(std::holds_alternative<dotpack::ParsedCommandLine<wchar_t>>(parsed));
    EXPECT_TRUE(std::get<dotpack::ParsedCommandLine<wchar_t>>(parsed).options.outputIsFolder);
  }
}

// What the shell's completion offers: every option, and the words of each list.
TEST(Options, TheCompletionWordsAreTheParsersOwn) {
  const auto table = dotpack::CommandLineWords();
  // Looks an option up by its long name. A missing one records a failure and gives an empty entry,
  // so the checks that follow fail one by one and nothing reads past the end of the table.
  const auto find = [&table](const std::string& name) {
    const auto found = std::find_if(table.begin(), table.end(), [&](const auto& o) { return o.name == name; });
    EXPECT_NE(found, table.end()) << name;
    return found == table.end() ? dotpack::OptionWords{} : *found;
  };
  // Only the main words are offered. The parser also accepts bayer and fs, but completion does not
  // list them.
  EXPECT_EQ(find("dither").values, (std::vector<std::string>{"floyd-steinberg", "atkinson", "ordered", "none"}));
  EXPECT_EQ(find("layout").values, (std::vector<std::string>{"rows", "pages", "columns"}));
  EXPECT_EQ(find("for").values.size(), 9U);
  EXPECT_TRUE(find("threshold").takesValue);
  // A number has no list of words, so takesValue is what tells this option apart from a plain
  // switch such as --invert, whose list is empty as well.
  EXPECT_TRUE(find("threshold").values.empty());
  EXPECT_FALSE(find("invert").takesValue);
  EXPECT_EQ(find("output").shortName, 'o');
  EXPECT_EQ(find("help").shortName, 'h');
  // fill and original are missing here on purpose of this check: the parser takes them and names
  // them in its error text, but they are second names for stretch and none.
  EXPECT_EQ(find("fit").values, (std::vector<std::string>{"contain", "cover", "stretch", "none"}));
  EXPECT_EQ(find("rotate").values, (std::vector<std::string>{"0", "90", "180", "270"}));
  // Such an option can stand alone or take its value after "=", but never from the next argument,
  // so a completion script must not offer a value there.
  EXPECT_TRUE(find("alpha-mask").takesValue && find("alpha-mask").valueOptional);
  EXPECT_FALSE(find("size").valueOptional);
  // Feeds every offered word back to the parser. Accepted records a failure by itself when a word
  // is refused, so its result is not used. Options without a list, such as --threshold, pass
  // through without a check.
  for (const auto& option : table) {
    if (!option.takesValue) continue;
    for (const std::string& value : option.values) {
      SCOPED_TRACE(option.name + "=" + value);
      // --fit, --align and --background need a size.
      Accepted({"--size=8x8", "--" + option.name + "=" + value, "a.png"});
    }
  }
}

TEST(Options, WideArgumentsKeepTheirCharacters) {
  // Option names and list words are matched in wide text as in narrow text, while paths are kept
  // as they came. The output is joined to -o here, so cutting off the option must not disturb the
  // character behind it.
  const auto result = ParseCommandLine(std::vector<std::wstring>{L"--format=xbm", L"\u00e9t\u00e9.png", L"-o\u4e2d"});
  ASSERT_TRUE(std::holds_alternative<dotpack::ParsedCommandLine<wchar_t>>(result));
  const auto& o = std::get<dotpack::ParsedCommandLine<wchar_t>>(result).options;
  EXPECT_EQ(o.format, dotpack::Format::Xbm);
  EXPECT_EQ(o.inputs, std::vector<std::wstring>{L"\u00e9t\u00e9.png"});
  EXPECT_EQ(o.output, std::wstring(L"\u4e2d"));
  // An accented letter is fine in a path but not in --name, which must be a C identifier of
  // letters, digits and underscores. The refusal has the same UsageError type for wide arguments
  // as for narrow ones.
  const auto refused = ParseCommandLine(std::vector<std::wstring>{L"--name=caf\u00e9", L"a.png"});
  EXPECT_TRUE(std::holds_alternative<dotpack::UsageError>(refused));
}

}  // namespace
