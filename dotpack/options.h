// What the command line asks for, and the parser that reads it: GNU style,
// long options as "--name value" or "--name=value" or any unambiguous
// abbreviation, short ones alone or together ("-h", "-oFILE"), options and
// inputs in any order, "--" ends the options. A value of a list of words
// is taken in any case, abbreviated, or as another converter's word for it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace dotpack {

enum class AlphaOver { Ignored, Black, White };
enum class Dither { None, FloydSteinberg, Atkinson, Ordered };
enum class Layout { Rows, Pages, Columns };
enum class BitOrder { Msb, Lsb };
enum class Format { C, Xbm, Bin, Pbm };
enum class Storage { Plain, Const, Progmem };
// A drawing library (dotpack/targets.h), whose call --for writes bytes for.
enum class Target;

struct PixelRule {
  std::optional<int> threshold;  // a luma at or above it sets a pixel
  AlphaOver alphaOver = AlphaOver::Ignored;
  Dither dither = Dither::None;
  bool invert = false;
};

// Dotsmith's own rule (set unless red, green and blue are all 0) decides
// unless a threshold, a background or dithering is asked for.
inline bool NeedsColour(const PixelRule& rule) noexcept {
  return rule.threshold || rule.alphaOver != AlphaOver::Ignored || rule.dither != Dither::None;
}

// The threshold of dithering when none is given: the middle of the range.
inline constexpr int kMiddleLuma = 128;

// Strings are of the system's own characters: paths pass through unchanged.
template <class Char>
struct Options {
  using String = std::basic_string<Char>;
  PixelRule rule;
  Layout layout = Layout::Rows;
  BitOrder bitOrder = BitOrder::Msb;
  Format format = Format::C;
  Storage storage = Storage::Plain;
  std::optional<std::string> name;  // a C identifier: ASCII
  bool header = false;
  bool preview = false;
  std::optional<String> output;  // "-" for standard output
  bool outputIsFolder = false;   // -o names a folder: each input's output goes into it
  std::vector<String> inputs;
  // --for: the library's choices fill in what was not given.
  std::optional<Target> target;
  bool c89 = false;  // comments and text a C89 compiler accepts

  [[nodiscard]] bool ToStandardOutput() const { return output && *output == String(1, Char('-')); }
};

enum class Request { Convert, Help, Version };

template <class Char>
struct ParsedCommandLine {
  Request request = Request::Convert;
  Options<Char> options;
};

// One word an option's value may be. An alias is another converter's word
// for the same value: taken, but not offered.
template <class Enum>
struct Choice {
  std::string_view text;
  Enum value;
  bool alias = false;
};
inline constexpr bool kAlias = true;

// A usage error's message, without the program name, and for an ambiguous
// option or value the words it could be.
struct UsageError {
  std::string message;
  std::vector<std::string> possibilities{};
};

// What the system the program runs on adds to GNU's habits.
template <class Char>
struct SystemHabits {
  std::basic_string<Char> folderDelimiters;   // besides '/', the characters a folder's name may end with
  bool slashQuestionMarkAsksForHelp = false;  // "/?", as Windows programs take it
  std::function<bool(const std::basic_string<Char>&)> isFolder;  // whether a path is an existing folder
};

template <class Char>
std::variant<ParsedCommandLine<Char>, UsageError> ParseCommandLine(
    const std::vector<std::basic_string<Char>>& arguments, const SystemHabits<Char>& habits = {});

extern template std::variant<ParsedCommandLine<char>, UsageError> ParseCommandLine(const std::vector<std::string>&,
                                                                                   const SystemHabits<char>&);
extern template std::variant<ParsedCommandLine<wchar_t>, UsageError> ParseCommandLine(const std::vector<std::wstring>&,
                                                                                      const SystemHabits<wchar_t>&);

// Every long option as the command line takes it, for the shell's completion:
// its name, its short letter (or '\0'), whether it takes a value, whether
// that value is a path, and the words it may be (empty for a number, a name
// or a path).
struct OptionWords {
  std::string name;
  char shortName;
  bool takesValue;
  bool takesPath;
  std::vector<std::string> values{};
};
std::vector<OptionWords> CommandLineWords();

}  // namespace dotpack
