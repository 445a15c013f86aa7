// The output formats: the layout's bytes wrapped as C source, an X bitmap,
// a PBM (P4) file or raw bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "dotpack/layout.h"
#include "dotpack/options.h"
#include "dotpack/targets.h"
#include "picture/rows.h"

namespace dotpack {

// Where the encoded bytes go: a file or standard output.
class ByteSink {
public:
  virtual ~ByteSink() = default;
  virtual void Write(std::string_view bytes) = 0;
};

// What the generated text says about the array.
struct ArrayDescription {
  std::string name;  // a C identifier
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Layout layout = Layout::Rows;
  BitOrder bitOrder = BitOrder::Msb;
  Storage storage = Storage::Plain;
  std::string header;  // the header's file name when the C file includes one, else empty
  // --for: the library whose call the comment gives; `targetChanged` when
  // other options changed what it chose, so that its call would misread the bytes.
  std::optional<Target> target;
  bool targetChanged = false;
  bool c89 = false;  // block comments only
  // A table of frames (--frames): their count, 0 for one picture; whether it has their delays.
  std::uint32_t frames = 0;
  bool delays = false;
};

// The description of one picture's array under the options: the target's
// call and descriptor only while the options are still the target's own.
template <class Char>
ArrayDescription Describe(const Options<Char>& options, std::string name, std::uint32_t width, std::uint32_t height) {
  ArrayDescription array;
  array.name = std::move(name);
  array.width = width;
  array.height = height;
  array.layout = options.layout;
  array.bitOrder = options.bitOrder;
  array.storage = options.storage;
  if (options.header) array.header = array.name + ".h";
  array.c89 = options.c89;
  array.target = options.target;
  if (options.target) {
    array.targetChanged =
        !KeepsTheChoice(ChoiceOf(*options.target), options.layout, options.bitOrder, options.storage, options.format);
  }
  return array;
}

class Encoder : public ChunkSink {
public:
  // Writes what comes before the first chunk.
  virtual void Begin() = 0;
  // Writes what follows the last chunk.
  virtual void End() = 0;
};

std::unique_ptr<Encoder> MakeEncoder(Format format, const ArrayDescription& array, ByteSink& sink);

// The LVGL image descriptor the C file defines, if any: only with the target's own choices.
Descriptor DescriptorOf(const ArrayDescription& array) noexcept;

// The header declaring the C array: size macros and the extern declaration,
// usable from C and C++.
std::string HeaderText(const ArrayDescription& array);

// Pieces of the C text that a table of frames shares with one picture's.
// What comes before the first value (for a table, the opening of the outer braces).
std::string COpening(const ArrayDescription& array);
// The values alone, as the C file writes them: `opening`, the bytes, a
// filler for none (Filler), `closing`.
std::unique_ptr<Encoder> MakeCValues(ByteSink& sink, std::string opening, std::string closing, std::string filler);
std::string Filler(const ArrayDescription& array, std::uint64_t bytes);
// LVGL's palette lines, and the initializer of its image header for one picture or frame.
std::string_view LvglPalette() noexcept;
std::string LvglHeaderInitializer(const ArrayDescription& array);
std::string_view DescriptorType(Descriptor descriptor) noexcept;
std::string Comment(const ArrayDescription& array, const std::string& text);
std::string MacroPrefix(const ArrayDescription& array);

// The file name extension of each format, full stop included.
std::string_view ExtensionOf(Format format) noexcept;

}  // namespace dotpack
