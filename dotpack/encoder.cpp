#include "dotpack/encoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>

namespace dotpack {
namespace {

constexpr std::size_t kValuesPerLine = 16;

// Makes PROGMEM available where the toolchain has it (avr-libc; the ESP8266
// core, whose own header places data in flash) and empty elsewhere, so the
// same text builds for every target and for the host.
constexpr std::string_view kProgmemBlock =
    "#if defined(__AVR__)\n"
    "#include <avr/pgmspace.h>\n"
    "#elif defined(ESP8266)\n"
    "#include <pgmspace.h>\n"
    "#endif\n"
    "#ifndef PROGMEM\n"
    "#define PROGMEM\n"
    "#endif\n";

// LVGL's header as its own generated images find it: "lvgl.h" where the
// project asks for that or the include path has it, else its folder's.
constexpr std::string_view kLvglBlock =
    "#if defined(LV_LVGL_H_INCLUDE_SIMPLE)\n"
    "#include \"lvgl.h\"\n"
    "#elif defined(__has_include)\n"
    "#if __has_include(\"lvgl.h\")\n"
    "#include \"lvgl.h\"\n"
    "#else\n"
    "#include \"lvgl/lvgl.h\"\n"
    "#endif\n"
    "#else\n"
    "#include \"lvgl/lvgl.h\"\n"
    "#endif\n";

// The attributes LVGL's configuration gives image data, empty where it gives none.
constexpr std::string_view kLvglAttributes =
    "#ifndef LV_ATTRIBUTE_MEM_ALIGN\n"
    "#define LV_ATTRIBUTE_MEM_ALIGN\n"
    "#endif\n"
    "#ifndef LV_ATTRIBUTE_LARGE_CONST\n"
    "#define LV_ATTRIBUTE_LARGE_CONST\n"
    "#endif\n";

// Index 0 black, index 1 (a set bit) white, each as LVGL's 32-bit colour: blue, green, red, alpha.
constexpr std::string_view kLvglPalette =
    "  0x00, 0x00, 0x00, 0xFF,\n"
    "  0xFF, 0xFF, 0xFF, 0xFF,\n";
constexpr std::uint64_t kLvglPaletteBytes = 8;

std::string Upper(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return result;
}

std::string Plural(std::uint64_t count, std::string_view word) {
  return std::to_string(count) + " " + std::string(word) + (count == 1 ? "" : "s");
}

// What the bytes hold, where const data stays, and the call that draws them,
// for both the C file and the header.
std::string DescriptionComment(const ArrayDescription& array) {
  const LayoutSize size = SizeOf(array.layout, array.width, array.height);
  std::string text = array.name + ": " + (array.frames != 0 ? Plural(array.frames, "frame") + " of " : "") +
                     std::to_string(array.width) + " x " + std::to_string(array.height) + " pixels, 1 = set; " +
                     (array.frames != 0 ? "each " : "");
  switch (array.layout) {
    case Layout::Pages:
      text += Plural(size.count, "page") + " of " + Plural(size.stride, "byte") +
              ", a byte a column of 8 rows, the top row in bit 0";
      break;
    case Layout::Columns:
      text += Plural(size.count, "column") + " of " + Plural(size.stride, "byte") +
              " from the left, a byte 8 rows, the top row in bit 0";
      break;
    case Layout::Rows:
      text += Plural(size.count, "row") + " of " + Plural(size.stride, "byte") + ", the leftmost pixel in bit " +
              (array.bitOrder == BitOrder::Msb ? "7" : "0");
      break;
  }
  if (DescriptorOf(array) != Descriptor::None) text += ", after a palette of 8 bytes";
  std::string lines = Comment(array, text);
  // LVGL runs where const data is in flash.
  if (array.storage == Storage::Const && DescriptorOf(array) == Descriptor::None) {
    lines += Comment(array,
                     "const: in flash on ARM and ESP32, but copied into RAM on AVR (--storage=progmem keeps it "
                     "in flash there)");
  }
  if (array.target && array.targetChanged) {
    lines += Comment(array, "--for=" + std::string(ChoiceOf(*array.target).name) +
                                ": other options changed the bytes or storage it chose, so its call is not given");
  } else if (array.target) {
    // A table's file defines the macros where there is no header.
    const bool macros = !array.header.empty() || array.frames != 0;
    const std::string macro = MacroPrefix(array);
    for (const std::string& line :
         DrawCallLines(*array.target, array.name, macros ? macro + "_WIDTH" : std::to_string(array.width),
                       macros ? macro + "_HEIGHT" : std::to_string(array.height), array.frames != 0)) {
      lines += Comment(array, line);
    }
  }
  return lines;
}

// The array's element count: a C array has at least one element.
std::uint64_t DeclaredCount(const ArrayDescription& array) {
  const std::uint64_t bytes = SizeOf(array.layout, array.width, array.height).Bytes();
  if (DescriptorOf(array) != Descriptor::None) return kLvglPaletteBytes + bytes;
  return std::max<std::uint64_t>(bytes, 1);
}

// "[16]" for a picture, "[NAME_FRAMES][NAME_FRAME_BYTES]" for a table.
std::string Dimensions(const ArrayDescription& array) {
  if (array.frames == 0) return "[" + std::to_string(DeclaredCount(array)) + "]";
  const std::string macro = MacroPrefix(array);
  return "[" + macro + "_FRAMES][" + macro + "_FRAME_BYTES]";
}

std::string Declarator(const ArrayDescription& array) {
  if (DescriptorOf(array) != Descriptor::None) {
    return "const LV_ATTRIBUTE_MEM_ALIGN LV_ATTRIBUTE_LARGE_CONST unsigned char " + array.name + "_map" +
           Dimensions(array);
  }
  std::string text = array.storage == Storage::Plain ? "unsigned char " : "const unsigned char ";
  text += array.name + Dimensions(array);
  if (array.storage == Storage::Progmem) text += " PROGMEM";
  return text;
}

// The size macros of the header (or of a table's file without one).
std::string SizeMacros(const ArrayDescription& array) {
  const std::string macro = MacroPrefix(array);
  const LayoutSize size = SizeOf(array.layout, array.width, array.height);
  std::string text = "#define " + macro + "_WIDTH " + std::to_string(array.width) + "\n";
  text += "#define " + macro + "_HEIGHT " + std::to_string(array.height) + "\n";
  text += "#define " + macro + "_STRIDE " + std::to_string(size.stride) + "\n";
  if (array.frames != 0) {
    text += "#define " + macro + "_FRAMES " + std::to_string(array.frames) + "\n";
    text += "#define " + macro + "_FRAME_BYTES " + std::to_string(DeclaredCount(array)) + "\n";
  }
  return text;
}

// LVGL's image descriptor, with the header fields its documentation gives; the
// designators are in the order of the fields, as C++20 needs too.
std::string DescriptorDefinition(const ArrayDescription& array) {
  std::string text = "\nconst " + std::string(DescriptorType(DescriptorOf(array))) + " " + array.name + " = {\n";
  text += "  .header = " + LvglHeaderInitializer(array) + ",\n";
  return text + "  .data_size = sizeof " + array.name + "_map,\n  .data = " + array.name + "_map,\n};\n";
}

// Values as "0xHH," with `digits` choosing the letter case, a line each
// chunk at most, every line indented and ended by the last value's comma.
class HexArrayEncoder : public Encoder {
public:
  // `closing` follows the values, `filler` stands for them when there are none.
  HexArrayEncoder(ByteSink& sink, std::string opening, std::string closing, std::string filler, std::string_view digits)
      : sink_(sink), opening_(std::move(opening)), closing_(std::move(closing)), filler_(std::move(filler)) {
    for (unsigned value = 0; value < 256; ++value) {
      values_[value] = {' ', '0', 'x', digits[value >> 4], digits[value & 0x0F], ','};
    }
  }

  void Begin() override { sink_.Write(opening_); }

  void Chunk(std::span<const std::uint8_t> bytes) override {
    // Each value " 0xHH,", a line "  ...\n": the size is known, the text is filled in place.
    const std::size_t lines = (bytes.size() + kValuesPerLine - 1) / kValuesPerLine;
    text_.resize(6 * bytes.size() + 2 * lines);
    char* out = text_.data();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (i % kValuesPerLine == 0) *out++ = ' ';
      std::memcpy(out, values_[bytes[i]].data(), 6);
      out += 6;
      if (i % kValuesPerLine == kValuesPerLine - 1 || i + 1 == bytes.size()) *out++ = '\n';
    }
    sink_.Write(text_);
  }

  void End() override {
    sink_.Write(filler_);
    sink_.Write(closing_);
  }

private:
  ByteSink& sink_;
  std::string opening_;
  std::string closing_;
  std::string filler_;
  std::array<std::array<char, 6>, 256> values_{};  // " 0xHH," for each byte
  std::string text_;
};

class RawEncoder : public Encoder {
public:
  RawEncoder(ByteSink& sink, std::string opening) : sink_(sink), opening_(std::move(opening)) {}
  void Begin() override { sink_.Write(opening_); }
  void Chunk(std::span<const std::uint8_t> bytes) override {
    sink_.Write({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  }
  void End() override {}

private:
  ByteSink& sink_;
  std::string opening_;
};

// The X bitmap names; const and PROGMEM where asked for the calls that read
// flash (X programs read only the plain form).
std::string XbmOpening(const ArrayDescription& array) {
  std::string text = "#define " + array.name + "_width " + std::to_string(array.width) + "\n#define " + array.name +
                     "_height " + std::to_string(array.height) + "\n";
  if (array.storage == Storage::Progmem) text += kProgmemBlock;
  text += array.storage == Storage::Plain ? "static unsigned char " : "static const unsigned char ";
  text += array.name + "_bits[]";
  if (array.storage == Storage::Progmem) text += " PROGMEM";
  return text + " = {\n";
}

}  // namespace

std::string Comment(const ArrayDescription& array, const std::string& text) {
  return array.c89 ? "/* " + text + " */\n" : "// " + text + "\n";
}

std::string MacroPrefix(const ArrayDescription& array) {
  return Upper(array.name);
}

std::string_view DescriptorType(Descriptor descriptor) noexcept {
  return descriptor == Descriptor::Lvgl8 ? "lv_img_dsc_t" : "lv_image_dsc_t";
}

std::string_view LvglPalette() noexcept {
  return kLvglPalette;
}

std::string LvglHeaderInitializer(const ArrayDescription& array) {
  const std::string w = std::to_string(array.width);
  const std::string h = std::to_string(array.height);
  if (DescriptorOf(array) == Descriptor::Lvgl8) {
    return "{.cf = LV_IMG_CF_INDEXED_1BIT, .always_zero = 0, .reserved = 0, .w = " + w + ", .h = " + h + "}";
  }
  return "{.magic = LV_IMAGE_HEADER_MAGIC, .cf = LV_COLOR_FORMAT_I1, .flags = 0, .w = " + w + ", .h = " + h +
         ", .stride = " + std::to_string(BitStride(array.width)) + "}";
}

std::string COpening(const ArrayDescription& array) {
  const bool lvgl = DescriptorOf(array) != Descriptor::None;
  std::string text = DescriptionComment(array);
  if (!array.header.empty()) {
    text += "#include \"" + array.header + "\"\n";
  } else if (lvgl) {
    text += kLvglBlock;
  } else if (array.storage == Storage::Progmem) {
    text += kProgmemBlock;
  }
  if (array.frames != 0 && array.header.empty()) text += (lvgl ? "\n" : "") + SizeMacros(array);
  if (lvgl) text += std::string(kLvglAttributes) + "\n";
  text += Declarator(array) + " = {\n";
  // A table's frames each start with the palette.
  if (lvgl && array.frames == 0) text += kLvglPalette;
  return text;
}

// A C array has at least one element; LVGL's has the palette.
std::string Filler(const ArrayDescription& array, std::uint64_t bytes) {
  if (bytes != 0 || DescriptorOf(array) != Descriptor::None) return {};
  return "  0x00,  " + (array.c89 ? std::string("/* no pixels */\n") : std::string("// no pixels\n"));
}

std::unique_ptr<Encoder> MakeCValues(ByteSink& sink, std::string opening, std::string closing, std::string filler) {
  return std::make_unique<HexArrayEncoder>(sink, std::move(opening), std::move(closing), std::move(filler),
                                           "0123456789ABCDEF");
}

std::unique_ptr<Encoder> MakeEncoder(Format format, const ArrayDescription& array, ByteSink& sink) {
  const std::uint64_t bytes = SizeOf(array.layout, array.width, array.height).Bytes();
  switch (format) {
    case Format::C: {
      const std::string closing =
          DescriptorOf(array) == Descriptor::None ? std::string("};\n") : "};\n" + DescriptorDefinition(array);
      return MakeCValues(sink, COpening(array), closing, Filler(array, bytes));
    }
    case Format::Xbm:
      return std::make_unique<HexArrayEncoder>(sink, XbmOpening(array), "};\n", Filler(array, bytes),
                                               "0123456789abcdef");
    case Format::Pbm:
      return std::make_unique<RawEncoder>(
          sink, "P4\n" + std::to_string(array.width) + " " + std::to_string(array.height) + "\n");
    case Format::Bin:
      break;
  }
  return std::make_unique<RawEncoder>(sink, std::string());
}

Descriptor DescriptorOf(const ArrayDescription& array) noexcept {
  if (!array.target || array.targetChanged) return Descriptor::None;
  return ChoiceOf(*array.target).descriptor;
}

std::string HeaderText(const ArrayDescription& array) {
  const std::string macro = MacroPrefix(array);
  const Descriptor descriptor = DescriptorOf(array);
  std::string text = DescriptionComment(array);
  text += "#ifndef " + macro + "_H\n#define " + macro + "_H\n\n";
  if (descriptor != Descriptor::None) {
    text += std::string(kLvglBlock) + "\n";
  } else if (array.storage == Storage::Progmem) {
    text += std::string(kProgmemBlock) + "\n";
  }
  text += SizeMacros(array) + "\n";
  text += "#ifdef __cplusplus\nextern \"C\" {\n#endif\n\n";
  if (descriptor != Descriptor::None) {
    text += "extern const " + std::string(DescriptorType(descriptor)) + " " + array.name +
            (array.frames != 0 ? "[" + macro + "_FRAMES]" : "") + ";\n";
  } else {
    text += "extern " + Declarator(array) + ";\n";
  }
  if (array.delays) text += "extern const unsigned long " + array.name + "_delays[" + macro + "_FRAMES];\n";
  text += "\n";
  text += "#ifdef __cplusplus\n}\n#endif\n\n#endif\n";
  return text;
}

std::string_view ExtensionOf(Format format) noexcept {
  switch (format) {
    case Format::C:
      return ".c";
    case Format::Xbm:
      return ".xbm";
    case Format::Pbm:
      return ".pbm";
    case Format::Bin:
      break;
  }
  return ".bin";
}

}  // namespace dotpack
