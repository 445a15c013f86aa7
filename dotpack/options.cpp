/*
 * Reads the arguments from left to right into one set of options, or stops with a usage error at
 * the first thing it can't accept. Long and short spellings are both looked up in one table and
 * end in the same Apply, which stores the value and marks the option as given. Those marks matter
 * after the walk: the choices of a --for library fill only what was not given, and some
 * combinations are refused only when the user asked for them. So the order is fixed: arguments,
 * then library, then checks. The list of words for shell completion comes from running this same
 * parser on empty values.
 */
#include "dotpack/options.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <charconv>
#include <cstddef>
#include <string_view>
#include <utility>

#include "dotpack/identifier.h"
#include "dotpack/targets.h"
#include "dotpack/word_match.h"

namespace dotpack {
namespace {

// Each value is also a bit position in the parser's given_, so Count has to stay last: it sizes
// that set.
enum class Id {
  Threshold,
  AlphaOver,
  AlphaMask,
  Dither,
  Invert,
  Layout,
  BitOrder,
  Format,
  Storage,
  Name,
  Header,
  Preview,
  Quiet,
  Size,
  Fit,
  Align,
  Background,
  Rotate,
  Flip,
  Output,
  For,
  C89,
  Frames,
  Help,
  Version,
  Count
};

// Whether an option takes a value; an optional one only after "=".
enum class Value { None, Required, Optional };

// The name is stored without its dashes. An entry that takes no value must also have a case in
// Apply that works without one.
struct LongOption {
  std::string_view name;
  Id id;
  Value value;
  char shortName = '\0';   // none
  bool takesPath = false;  // a file or folder, for the shell's completion
};

// Names may be abbreviated, so a new entry can make a short form ambiguous: "--al" already fits
// alpha-over, alpha-mask and align. "for" is also the start of "format", so the lookup depends on
// a whole word winning over an abbreviation.
constexpr auto kLongOptions = std::to_array<LongOption>({{"threshold", Id::Threshold, Value::Required},
                                                         {"alpha-over", Id::AlphaOver, Value::Required},
                                                         {"alpha-mask", Id::AlphaMask, Value::Optional},
                                                         {"dither", Id::Dither, Value::Required},
                                                         {"invert", Id::Invert, Value::None},
                                                         {"size", Id::Size, Value::Required},
                                                         {"fit", Id::Fit, Value::Required},
                                                         {"align", Id::Align, Value::Required},
                                                         {"background", Id::Background, Value::Required},
                                                         {"rotate", Id::Rotate, Value::Required},
                                                         {"flip", Id::Flip, Value::Required},
                                                         {"layout", Id::Layout, Value::Required},
                                                         {"bit-order", Id::BitOrder, Value::Required},
                                                         {"format", Id::Format, Value::Required},
                                                         {"storage", Id::Storage, Value::Required},
                                                         {"name", Id::Name, Value::Required},
                                                         {"header", Id::Header, Value::None},
                                                         {"preview", Id::Preview, Value::None},
                                                         {"quiet", Id::Quiet, Value::None},
                                                         {"output", Id::Output, Value::Required, 'o', true},
                                                         {"for", Id::For, Value::Required},
                                                         {"c89", Id::C89, Value::None},
                                                         {"frames", Id::Frames, Value::None},
                                                         {"help", Id::Help, Value::None, 'h'},
                                                         {"version", Id::Version, Value::None}});

// The aliases are the words of other converters and of the libraries' own
// documentation: image2cpp's and LCD Assistant's horizontal and vertical
// bytes, ImageMagick's FloydSteinberg, Arduino's MSBFIRST and LSBFIRST.
constexpr auto kAlphaChoices =
    std::to_array<Choice<AlphaOver>>({{"black", AlphaOver::Black}, {"white", AlphaOver::White}});
// Several words may share a value. "f" begins floyd-steinberg, fs and floydsteinberg, but all
// three mean the same, which is what Pick's comparison of values is there to tell. Words marked
// kAlias are left out of the list of valid arguments in an error.
constexpr auto kDitherChoices = std::to_array<Choice<Dither>>({{"floyd-steinberg", Dither::FloydSteinberg},
                                                               {"atkinson", Dither::Atkinson},
                                                               {"ordered", Dither::Ordered},
                                                               {"none", Dither::None},
                                                               {"fs", Dither::FloydSteinberg, kAlias},
                                                               {"floydsteinberg", Dither::FloydSteinberg, kAlias},
                                                               {"bayer", Dither::Ordered, kAlias}});
// Here "vertical" means pages, not columns; columns has no alias.
constexpr auto kLayoutChoices = std::to_array<Choice<Layout>>({{"rows", Layout::Rows},
                                                               {"pages", Layout::Pages},
                                                               {"columns", Layout::Columns},
                                                               {"horizontal", Layout::Rows, kAlias},
                                                               {"vertical", Layout::Pages, kAlias}});
constexpr auto kBitOrderChoices = std::to_array<Choice<BitOrder>>({{"msb", BitOrder::Msb},
                                                                   {"lsb", BitOrder::Lsb},
                                                                   {"msb-first", BitOrder::Msb, kAlias},
                                                                   {"msbfirst", BitOrder::Msb, kAlias},
                                                                   {"lsb-first", BitOrder::Lsb, kAlias},
                                                                   {"lsbfirst", BitOrder::Lsb, kAlias}});
constexpr auto kFormatChoices = std::to_array<Choice<Format>>({{"c", Format::C},
                                                               {"xbm", Format::Xbm},
                                                               {"bin", Format::Bin},
                                                               {"pbm", Format::Pbm},
                                                               {"raw", Format::Bin, kAlias},
                                                               {"binary", Format::Bin, kAlias}});
// "p" begins both plain and progmem, which differ, so it is ambiguous; "pl" and "pr" are enough.
constexpr auto kStorageChoices = std::to_array<Choice<Storage>>(
    {{"plain", Storage::Plain}, {"const", Storage::Const}, {"progmem", Storage::Progmem}});
// "fill" and "original" are the names other converters and CSS give two of them.
constexpr auto kFitChoices = std::to_array<Choice<Fit>>({{"contain", Fit::Contain},
                                                         {"cover", Fit::Cover},
                                                         {"stretch", Fit::Stretch},
                                                         {"none", Fit::None},
                                                         {"fill", Fit::Stretch},
                                                         {"original", Fit::None}});
// The compass names are ImageMagick's gravities.
constexpr auto kAlignChoices = std::to_array<Choice<Alignment>>({{"center", {0, 0}},
                                                                 {"centre", {0, 0}},
                                                                 {"top", {0, -1}},
                                                                 {"bottom", {0, 1}},
                                                                 {"left", {-1, 0}},
                                                                 {"right", {1, 0}},
                                                                 {"top-left", {-1, -1}},
                                                                 {"top-right", {1, -1}},
                                                                 {"bottom-left", {-1, 1}},
                                                                 {"bottom-right", {1, 1}},
                                                                 {"north", {0, -1}},
                                                                 {"south", {0, 1}},
                                                                 {"west", {-1, 0}},
                                                                 {"east", {1, 0}},
                                                                 {"northwest", {-1, -1}},
                                                                 {"northeast", {1, -1}},
                                                                 {"southwest", {-1, 1}},
                                                                 {"southeast", {1, 1}}});
constexpr auto kBackgroundChoices =
    std::to_array<Choice<Background>>({{"black", Background::Black}, {"white", Background::White}});
// The angles are words, not numbers: 360 or 090 is refused, while 9 is an abbreviation of 90.
constexpr auto kRotationChoices = std::to_array<Choice<Rotation>>(
    {{"0", Rotation::None}, {"90", Rotation::Quarter}, {"180", Rotation::Half}, {"270", Rotation::ThreeQuarters}});
// Flip::None has no word of its own; it is what remains when --flip is left out.
constexpr auto kFlipChoices =
    std::to_array<Choice<Flip>>({{"horizontal", Flip::Horizontal}, {"vertical", Flip::Vertical}});

// A whole number from `lowest` to `highest`, all of `text`.
std::optional<std::uint32_t> WholeNumber(std::string_view text, std::uint32_t lowest, std::uint32_t highest) {
  std::uint32_t number = 0;
  // For an unsigned number from_chars accepts no leading space, '+' or '-', so "-1" and " 5" fail
  // here rather than wrap or be trimmed.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // "12px" parses as 12 but stops at the 'p', so the end pointer gives it away. 4294967296 does
  // not fit 32 bits and sets the error instead. Leading zeros pass: "007" is 7.
  if (error != std::errc() || end != text.data() + text.size() || text.empty() || number < lowest || number > highest) {
    return std::nullopt;
  }
  return number;
}

// The usage message for --size spells this number out, so the two have to change together.
constexpr std::uint32_t kLargestSide = 65535;  // as large as a PNG file that Dotsmith reads

// "WxH" (or "WXH"), each from 1 to kLargestSide.
std::optional<Size> ParseSize(std::string_view text) {
  // Splits at the first x only: "128x64" gives "128" and "64", while "128x64x2" leaves "64x2" for
  // the height, which WholeNumber refuses. A missing side is an empty text and is refused too.
  const auto x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  const auto width = WholeNumber(text.substr(0, x), 1, kLargestSide);
  const auto height = WholeNumber(text.substr(x + 1), 1, kLargestSide);
  if (!width || !height) return std::nullopt;
  return Size{*width, *height};
}

// The text as ASCII; characters beyond it become '?' so that they match nothing.
template <class Char>
std::string Narrow(std::basic_string_view<Char> text) {
  std::string result;
  for (const Char c : text) result.push_back(c >= Char(0x20) && c < Char(0x7F) ? static_cast<char>(c) : '?');
  return result;
}

// Leaves the possibilities empty, in contrast to an ambiguous word. CommandLineWords relies on
// that to tell a number, name or path from a list of words.
UsageError Invalid(std::string_view option, std::string_view value, std::string_view valid) {
  return {"invalid argument '" + std::string(value) + "' for '--" + std::string(option) +
          "'; valid arguments: " + std::string(valid)};
}

// The value `value` names among `choices`: in any case, abbreviated or an alias.
template <class Choices, class Enum>
std::optional<UsageError> Pick(const Choices& choices, std::string_view option, std::string_view value, Enum& target) {
  // The first function gives MatchWord the text of a choice, the second says whether two choices
  // mean the same. The final true asks for a match in any case; FindLong passes false for option
  // names.
  const WordMatch match = MatchWord(
      value, std::size(choices), [&](std::size_t i) { return choices[i].text; },
      [&](std::size_t i, std::size_t j) { return choices[i].value == choices[j].value; }, true);
  // The target is written only on a match, so after an error it still holds its earlier value.
  if (match.found) {
    target = choices[*match.found].value;
    return std::nullopt;
  }
  // An empty value abbreviates all the words and ends up here, which is how CommandLineWords gets
  // its lists.
  if (!match.candidates.empty()) {
    std::vector<std::string> possibilities;
    for (const std::size_t i : match.candidates) possibilities.emplace_back(choices[i].text);
    return UsageError{"ambiguous argument '" + std::string(value) + "' for '--" + std::string(option) +
                          "'; possibilities: " + ListPossibilities(possibilities),
                      possibilities};
  }
  std::string valid;
  for (const auto& choice : choices) {
    if (!choice.alias) valid += (valid.empty() ? "'" : ", '") + std::string(choice.text) + "'";
  }
  return Invalid(option, value, valid);
}

// The long option that `name` is, or abbreviates without ambiguity.
std::variant<const LongOption*, UsageError> FindLong(std::string_view name, std::string_view written) {
  // Reached by an argument such as "--=5". Without this test the empty name would count as an
  // abbreviation of every option.
  if (name.empty()) {
    return UsageError{"option '" + std::string(written) + "' has no name; write --NAME=VALUE or --NAME VALUE"};
  }
  const WordMatch match = MatchWord(
      name, kLongOptions.size(), [](std::size_t i) { return kLongOptions[i].name; },
      [](std::size_t i, std::size_t j) { return kLongOptions[i].id == kLongOptions[j].id; }, false);
  // The pointer goes into a table that lives as long as the program, so callers may keep it.
  if (match.found) return &kLongOptions[*match.found];
  if (match.candidates.empty()) return UsageError{"unrecognized option '" + std::string(written) + "'"};
  std::vector<std::string> possibilities;
  for (const std::size_t i : match.candidates) possibilities.push_back("--" + std::string(kLongOptions[i].name));
  return UsageError{
      "option '" + std::string(written) + "' is ambiguous; possibilities: " + ListPossibilities(possibilities),
      possibilities};
}

// Returns null for an unknown letter. Most entries have no letter and hold '\0', which the first
// test keeps from ever matching.
const LongOption* FindShort(char letter) {
  for (const LongOption& option : kLongOptions) {
    if (option.shortName != '\0' && option.shortName == letter) return &option;
  }
  return nullptr;
}

// Holds the state of one command line, so a Parser is good for a single Parse: neither the options
// nor the marks of what was given are reset. Char is the system's path character, and only names
// and word values are narrowed to ASCII.
template <class Char>
class Parser {
public:
  using String = std::basic_string<Char>;
  using View = std::basic_string_view<Char>;

  explicit Parser(const SystemHabits<Char>& habits) : habits_(habits) {}

  // The first problem or request decides. "--help --bogus" asks for help, while "--bogus --help"
  // is an error.
  std::variant<ParsedCommandLine<Char>, UsageError> Parse(const std::vector<String>& arguments) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      const View argument = arguments[i];
      std::optional<UsageError> error;
      // Has to come before the test for inputs, because "/?" does not begin with '-' and would be
      // taken as a path. After "--", or on a system without this habit, it is one.
      if (!optionsEnded && habits_.slashQuestionMarkAsksForHelp && argument == View(kSlashQuestionMark.data(), 2)) {
        error = Apply(Id::Help, std::nullopt);
      } else if (optionsEnded || argument.size() < 2 || argument.front() != Char('-')) {
        // A lone "-" is shorter than two characters and so lands here as an input, not as an
        // option. So does an empty argument.
        result_.options.inputs.emplace_back(argument);
      } else if (argument == View(kEnd.data(), kEnd.size())) {
        // Must be tested before the long options, which would see "--" as an option without a
        // name.
        optionsEnded = true;
      } else if (argument[1] == Char('-')) {
        // Long and Short get the index by reference and move it on when they use the next argument
        // as a value, so that the loop does not read it again as an input.
        error = Long(arguments, i);
      } else {
        error = Short(arguments, i);
      }
      if (error) return *error;
      // Help and version leave before the checks below, so they work without an input file.
      if (result_.request != Request::Convert) return result_;
    }
    // The library's choices go in before Check, which judges the final combination. The X bitmap's
    // bit order is set last: Check has by then refused an explicit --bit-order for that format, so
    // only a default or the library's choice is overwritten.
    ApplyTarget();
    if (auto error = Check()) return *error;
    // The X bitmap format has the leftmost pixel of each byte in bit 0.
    if (result_.options.format == Format::Xbm) result_.options.bitOrder = BitOrder::Lsb;
    return result_;
  }

private:
  // Built from Char so that one comparison serves narrow and wide arguments. The arrays have no
  // terminator, so a view of them needs its length given.
  static constexpr std::array<Char, 2> kEnd{Char('-'), Char('-')};
  static constexpr std::array<Char, 2> kSlashQuestionMark{Char('/'), Char('?')};

  std::optional<UsageError> Long(const std::vector<String>& arguments, std::size_t& i) {
    const View body = View(arguments[i]).substr(2);
    // Only the first '=' splits, so a value may contain more of them. "--size=128x64" gives the
    // name "size" and the value "128x64"; without '=' the whole body is the name.
    const auto equals = body.find(Char('='));
    const std::string name = Narrow(body.substr(0, equals));
    const auto found = FindLong(name, Narrow(View(arguments[i])));
    if (const auto* error = std::get_if<UsageError>(&found)) return *error;
    const LongOption& option = *std::get<const LongOption*>(found);
    // Messages from here on use the full name, even when the user abbreviated it.
    const std::string written = "--" + std::string(option.name);
    if (option.value == Value::None) {
      if (equals != View::npos) return UsageError{"option '" + written + "' doesn't allow an argument"};
      return Apply(option.id, std::nullopt);
    }
    // "--alpha-mask=" passes on an empty value, which is not the same as no value: Apply refuses
    // the first and uses a default level for the second.
    if (equals != View::npos) return Apply(option.id, body.substr(equals + 1));
    // The next argument is left alone: in "--alpha-mask logo.png" the file stays an input.
    if (option.value == Value::Optional) return Apply(option.id, std::nullopt);
    if (i + 1 >= arguments.size()) return UsageError{"option '" + written + "' requires an argument"};
    // The next argument is taken whatever it looks like, so "--output -" works although it begins
    // with a dash.
    return Apply(option.id, arguments[++i]);
  }

  // Letters together ("-hx"); one that takes a value takes the rest ("-oFILE") or the next argument.
  std::optional<UsageError> Short(const std::vector<String>& arguments, std::size_t& i) {
    const View argument = arguments[i];
    // The whole group is read before Parse looks at the request, so "-hx" is an error about x and
    // not a call for help.
    for (std::size_t at = 1; at < argument.size(); ++at) {
      const std::string letter = Narrow(argument.substr(at, 1));
      const LongOption* option = FindShort(letter.front());
      if (option == nullptr) return UsageError{"invalid option -- '" + letter + "'"};
      if (option->value == Value::None) {
        if (auto error = Apply(option->id, std::nullopt)) return error;
        continue;
      }
      // All the rest of the argument is the value, an '=' included: "-oout.c" gives "out.c",
      // "-o=out.c" gives "=out.c".
      if (at + 1 < argument.size()) return Apply(option->id, argument.substr(at + 1));
      if (option->value == Value::Optional) return Apply(option->id, std::nullopt);
      if (i + 1 >= arguments.size()) return UsageError{"option requires an argument -- '" + letter + "'"};
      return Apply(option->id, arguments[++i]);
    }
    return std::nullopt;
  }

  // Goes by the last character alone, so it holds for a folder that does not exist yet.
  [[nodiscard]] bool EndsAFolderName(Char c) const {
    return c == Char('/') || habits_.folderDelimiters.find(c) != String::npos;
  }

  // `value` is empty for an option that takes none, and for an optional value not given.
  std::optional<UsageError> Apply(Id id, std::optional<View> value) {
    // Marked before the value is checked, which does no harm as a bad value ends the parse. An
    // option may be repeated; the later value replaces the earlier.
    given_.set(static_cast<std::size_t>(id));
    Options<Char>& o = result_.options;
    const std::string text = value ? Narrow(*value) : std::string();
    switch (id) {
      case Id::Threshold: {
        const auto level = WholeNumber(text, 0, 255);
        if (!level) return Invalid("threshold", text, "a whole number from 0 to 255");
        o.rule.threshold = static_cast<int>(*level);
        return std::nullopt;
      }
      case Id::AlphaOver:
        return Pick(kAlphaChoices, "alpha-over", text, o.rule.alphaOver);
      case Id::AlphaMask: {
        // With no value given the level is 128. A value that is given but empty goes to
        // WholeNumber and fails.
        const auto level = value ? WholeNumber(text, 0, 255) : std::optional<std::uint32_t>(kMiddleLuma);
        if (!level) return Invalid("alpha-mask", text, "a whole number from 0 to 255");
        // --alpha-over writes this same field, so of the two options the later one on the command
        // line stands.
        o.rule.alphaOver = AlphaOver::Mask;
        o.rule.maskLevel = static_cast<int>(*level);
        return std::nullopt;
      }
      case Id::Size: {
        const auto size = ParseSize(text);
        if (!size) return Invalid("size", text, "WIDTHxHEIGHT, each from 1 to 65535");
        o.geometry.size = size;
        return std::nullopt;
      }
      case Id::Fit:
        return Pick(kFitChoices, "fit", text, o.geometry.fit);
      case Id::Align:
        return Pick(kAlignChoices, "align", text, o.geometry.align);
      case Id::Background:
        return Pick(kBackgroundChoices, "background", text, o.geometry.background);
      case Id::Rotate:
        return Pick(kRotationChoices, "rotate", text, o.geometry.rotation);
      case Id::Flip:
        return Pick(kFlipChoices, "flip", text, o.geometry.flip);
      case Id::Quiet:
        o.quiet = true;
        return std::nullopt;
      case Id::Dither:
        return Pick(kDitherChoices, "dither", text, o.rule.dither);
      case Id::Invert:
        o.rule.invert = true;
        return std::nullopt;
      case Id::Layout:
        return Pick(kLayoutChoices, "layout", text, o.layout);
      case Id::BitOrder:
        return Pick(kBitOrderChoices, "bit-order", text, o.bitOrder);
      case Id::Format:
        return Pick(kFormatChoices, "format", text, o.format);
      case Id::Storage:
        return Pick(kStorageChoices, "storage", text, o.storage);
      case Id::Name:
        if (!IsCIdentifier(text)) {
          return Invalid("name", text, "a C identifier (letters, digits and '_', not a keyword)");
        }
        o.name = text;
        return std::nullopt;
      case Id::Header:
        o.header = true;
        return std::nullopt;
      case Id::Preview:
        o.preview = true;
        return std::nullopt;
      case Id::Output:
        // This test also protects the call of back() below, which needs at least one character.
        if (!value || value->empty()) {
          return Invalid("output", text, "a file name, a folder, or '-' for standard output");
        }
        // Takes the original characters, not the narrowed text, which would turn an accented
        // letter into '?'.
        o.output = String(*value);
        // "out/" is a folder by its ending alone, "out" only if such a folder exists. The habits
        // may come without an isFolder function, and calling an empty one would throw, so it is
        // tested first.
        o.outputIsFolder = EndsAFolderName(value->back()) || (habits_.isFolder && habits_.isFolder(*o.output));
        return std::nullopt;
      case Id::For: {
        // Pick needs a plain variable to write to, and the option is set only once the word is
        // known. The library's choices wait for ApplyTarget, as later options may still override
        // them.
        Target target{};
        if (auto error = Pick(TargetWords(), "for", text, target)) return error;
        o.target = target;
        return std::nullopt;
      }
      case Id::C89:
        o.c89 = true;
        return std::nullopt;
      case Id::Frames:
        o.frames = true;
        return std::nullopt;
      case Id::Help:
        result_.request = Request::Help;
        return std::nullopt;
      case Id::Version:
        result_.request = Request::Version;
        return std::nullopt;
      // Count is in no table entry; the case is here so that the switch names every value.
      case Id::Count:
        break;
    }
    return std::nullopt;
  }

  // Tells a choice from a default, which the options alone cannot: the layout is Rows both with
  // "--layout rows" and with no --layout.
  [[nodiscard]] bool Given(Id id) const { return given_.test(static_cast<std::size_t>(id)); }

  // The target's choices where the command line made none, wherever --for stood on it.
  // A format given with a layout of its own keeps that layout.
  void ApplyTarget() {
    Options<Char>& o = result_.options;
    if (!o.target) return;
    const TargetChoice& choice = ChoiceOf(*o.target);
    // The format must be settled first, because the layout line below reads it. With "--format
    // pbm" and a library that uses pages, the layout stays Rows, and Check does not complain about
    // a layout the user never asked for.
    if (!Given(Id::Format)) o.format = choice.format;
    if (!Given(Id::Storage)) o.storage = choice.storage;
    if (!Given(Id::Layout) && !HasItsOwnLayout(o.format)) o.layout = choice.layout;
    if (!Given(Id::BitOrder)) o.bitOrder = choice.bitOrder;
  }

  static bool HasItsOwnLayout(Format format) { return format == Format::Xbm || format == Format::Pbm; }

  // Combinations that would silently mean nothing are refused.
  [[nodiscard]] std::optional<UsageError> Check() const {
    // Some tests below ask Given and others read the value. Given is used where a default or the
    // library may have set something the user did not ask for, which must not be reported as a
    // mistake.
    const Options<Char>& o = result_.options;
    const bool fixedLayout = HasItsOwnLayout(o.format);
    const bool cText = o.format == Format::C || o.format == Format::Xbm;
    if (o.inputs.empty()) return UsageError{"no input file"};
    if (auto error = FramesProblem()) return error;
    // With --frames all inputs share one table, so a single output file is enough for many of
    // them.
    if (o.output && !o.ToStandardOutput() && !o.outputIsFolder && o.inputs.size() > 1 && !o.frames) {
      return UsageError{"-o FILE takes one input; -o FOLDER/ writes each into FOLDER, -o - all to standard output"};
    }
    // ApplyTarget never sets a layout for these formats, so one other than Rows can only come from
    // --layout.
    if (fixedLayout && o.layout != Layout::Rows) {
      return UsageError{std::string("--layout ") + (o.layout == Layout::Pages ? "pages" : "columns") +
                        " needs --format c or bin"};
    }
    // The layout may be the library's choice: if --for brings pages, an explicit --bit-order is
    // refused too.
    if (Given(Id::BitOrder) && (fixedLayout || o.layout != Layout::Rows)) {
      return UsageError{"--bit-order needs --layout rows and --format c or bin"};
    }
    if (Given(Id::Storage) && !cText) return UsageError{"--storage needs --format c or xbm"};
    if (o.c89 && !cText) return UsageError{"--c89 needs --format c or xbm"};
    if (o.c89 && o.target && o.format == Format::C && ChoiceOf(*o.target).descriptor != Descriptor::None) {
      return UsageError{"--for=" + std::string(ChoiceOf(*o.target).name) +
                        " writes LVGL's image descriptor, whose initializers need C99; leave out --c89"};
    }
    if (o.header && o.format != Format::C) return UsageError{"--header needs --format c"};
    // Leaving out -o passes this test, as only "-o -" counts as standard output.
    if (o.header && o.ToStandardOutput()) return UsageError{"--header needs an output file, not -o -"};
    if (o.name && o.format != Format::C && o.format != Format::Xbm) {
      return UsageError{"--name needs --format c or xbm"};
    }
    if (o.preview && o.ToStandardOutput()) return UsageError{"--preview and -o - would both use standard output"};
    // These three have defaults, so their values cannot show whether they were used. "--fit cover"
    // without --size stops at the first pair with "--fit needs --size".
    constexpr auto kNeedSize = std::to_array<std::pair<Id, std::string_view>>(
        {{Id::Fit, "--fit"}, {Id::Align, "--align"}, {Id::Background, "--background"}});
    for (const auto& [id, option] : kNeedSize) {
      if (Given(id) && !o.geometry.size) return UsageError{std::string(option) + " needs --size"};
    }
    if (Given(Id::Align) && o.geometry.fit == Fit::Stretch) {
      return UsageError{"--align needs --fit contain, cover or none: stretch fills the size"};
    }
    if (Given(Id::Background) && (o.geometry.fit == Fit::Stretch || o.geometry.fit == Fit::Cover)) {
      return UsageError{"--background needs --fit contain or none: the picture covers the whole size"};
    }
    // Reads the final value, not whether --alpha-mask was given: if a later --alpha-over black
    // replaced the mask, --threshold is accepted.
    if (Given(Id::Threshold) && o.rule.alphaOver == AlphaOver::Mask) {
      return UsageError{"--threshold and --alpha-mask both set the level: give the opacity's as --alpha-mask=N"};
    }
    return std::nullopt;
  }

  // A frame table is one output of every input.
  [[nodiscard]] std::optional<UsageError> FramesProblem() const {
    const Options<Char>& o = result_.options;
    if (!o.frames) return std::nullopt;
    if (o.format == Format::Xbm) {
      return UsageError{"--frames needs --format c, bin or pbm: an X bitmap holds one picture"};
    }
    return std::nullopt;
  }

  // Only a reference, so the habits must outlive the parser. ParseCommandLine creates and uses the
  // parser within one expression, which keeps even the default argument alive long enough.
  const SystemHabits<Char>& habits_;
  ParsedCommandLine<Char> result_;
  // One bit for each Id, set by Apply for options on the command line and never by ApplyTarget.
  std::bitset<static_cast<std::size_t>(Id::Count)> given_;
};

}  // namespace

// Makes a new Parser for each call, so nothing carries over from one command line to the next.
template <class Char>
std::variant<ParsedCommandLine<Char>, UsageError> ParseCommandLine(
    const std::vector<std::basic_string<Char>>& arguments, const SystemHabits<Char>& habits) {
  return Parser<Char>(habits).Parse(arguments);
}

// The template's body is visible only here, so these two are the character types callers can link
// to. Another would need a line here and its extern counterpart in the header.
template std::variant<ParsedCommandLine<char>, UsageError> ParseCommandLine(const std::vector<std::string>&,
                                                                            const SystemHabits<char>&);
template std::variant<ParsedCommandLine<wchar_t>, UsageError> ParseCommandLine(const std::vector<std::wstring>&,
                                                                               const SystemHabits<wchar_t>&);

std::vector<OptionWords> CommandLineWords() {
  std::vector<OptionWords> table;
  for (const LongOption& option : kLongOptions) {
    // The values go in by position, so they have to follow the order of the fields in OptionWords.
    OptionWords words{std::string(option.name), option.shortName, option.value != Value::None,
                      option.value == Value::Optional, option.takesPath};
    if (words.takesValue) {
      // An empty value abbreviates every word of a list: the parser itself names them.
      const auto parsed = ParseCommandLine<char>({"--" + words.name + "=", "a"});
      // For "--fit=" the error is an ambiguous word and carries the words of the list. For
      // "--size=" it comes from Invalid, which has none, so the values stay empty.
      if (const auto* error = std::get_if<UsageError>(&parsed)) words.values = error->possibilities;
    }
    table.push_back(std::move(words));
  }
  return table;
}

}  // namespace dotpack
