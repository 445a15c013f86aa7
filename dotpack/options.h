// What the command line asks for, and the parser that reads it: GNU style,
// long options as "--name value" or "--name=value" or any unambiguous
// abbreviation, options and inputs in any order, "--" ends the options.
#pragma once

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

// A usage error's message, without the program name.
struct UsageError {
  std::string message;
};

template <class Char>
std::variant<ParsedCommandLine<Char>, UsageError> ParseCommandLine(
    const std::vector<std::basic_string<Char>>& arguments);

extern template std::variant<ParsedCommandLine<char>, UsageError> ParseCommandLine(const std::vector<std::string>&);
extern template std::variant<ParsedCommandLine<wchar_t>, UsageError> ParseCommandLine(const std::vector<std::wstring>&);

}  // namespace dotpack
