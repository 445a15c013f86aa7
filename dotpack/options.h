// What the command line asks for, and the parser that reads it: GNU style,
// long options as "--name value" or "--name=value" or any unambiguous
// abbreviation, short ones alone or together ("-h", "-oFILE"), options and
// inputs in any order, "--" ends the options. A value of a list of words
// is taken in any case, abbreviated, or as another converter's word for it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace dotpack {

// What opacity does: nothing (Dotsmith's rule), a background composited
// under the pixel, or the opacity in place of the luma (a mask).
enum class AlphaOver { Ignored, Black, White, Mask };
enum class Dither { None, FloydSteinberg, Atkinson, Ordered };
enum class Layout { Rows, Pages, Columns };
enum class BitOrder { Msb, Lsb };
enum class Format { C, Xbm, Bin, Pbm };
enum class Storage { Plain, Const, Progmem };
// A drawing library (dotpack/targets.h), whose call --for writes bytes for.
enum class Target;
// Contain and cover keep the aspect, padding or cropping; stretch fills the
// size; none places the picture unscaled, cropping what is outside.
enum class Fit { Contain, Cover, Stretch, None };
enum class Background { Black, White };
// Clockwise.
enum class Rotation { None, Quarter, Half, ThreeQuarters };
enum class Flip { None, Horizontal, Vertical };

// Where the picture sits on the canvas, each axis -1 (left, top), 0 (centre)
// or 1 (right, bottom).
struct Alignment {
  int horizontal = 0;
  int vertical = 0;
  bool operator==(const Alignment&) const = default;
};

struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const Size&) const = default;
};

// The picture turned and mirrored first, then fitted to `size` when given.
struct Geometry {
  std::optional<Size> size;
  Fit fit = Fit::Contain;
  Alignment align;
  Background background = Background::Black;
  Rotation rotation = Rotation::None;
  Flip flip = Flip::None;
};

// Whether the rows change shape or place: resizing, turning or mirroring.
inline bool Reshapes(const Geometry& geometry) noexcept {
  return geometry.size || geometry.rotation != Rotation::None || geometry.flip != Flip::None;
}

struct PixelRule {
  std::optional<int> threshold;  // a luma at or above it sets a pixel
  AlphaOver alphaOver = AlphaOver::Ignored;
  int maskLevel = 128;  // with AlphaOver::Mask: an opacity at or above it sets a pixel
  Dither dither = Dither::None;
  bool invert = false;
};

// Dotsmith's own rule (set unless red, green and blue are all 0) decides
// unless a threshold, a background, a mask or dithering is asked for.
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
  Geometry geometry;
  Layout layout = Layout::Rows;
  BitOrder bitOrder = BitOrder::Msb;
  Format format = Format::C;
  Storage storage = Storage::Plain;
  std::optional<std::string> name;  // a C identifier: ASCII
  bool header = false;
  bool preview = false;
  bool quiet = false;            // no warnings
  std::optional<String> output;  // "-" for standard output
  bool outputIsFolder = false;   // -o names a folder: each input's output goes into it
  std::vector<String> inputs;
  // --for: the library's choices fill in what was not given.
  std::optional<Target> target;
  bool c89 = false;  // comments and text a C89 compiler accepts
  // Every frame of every input in one table, written where the first input's output would be.
  bool frames = false;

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
// that value may be left out (then it is given only after '='), whether it
// is a path, and the words it may be (empty for a number, a name or a path).
struct OptionWords {
  std::string name;
  char shortName;
  bool takesValue;
  bool valueOptional;
  bool takesPath;
  std::vector<std::string> values{};
};
std::vector<OptionWords> CommandLineWords();

}  // namespace dotpack
