#include "dotpack/encoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>

namespace dotpack {
namespace {

constexpr std::size_t kValuesPerLine = 16;

// Makes the avr-libc attribute available on AVR and empty elsewhere, so the
// same text builds for the host too.
constexpr std::string_view kProgmemBlock =
    "#if defined(__AVR__)\n"
    "#include <avr/pgmspace.h>\n"
    "#endif\n"
    "#ifndef PROGMEM\n"
    "#define PROGMEM\n"
    "#endif\n";

std::string Upper(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return result;
}

std::string Plural(std::uint64_t count, std::string_view word) {
  return std::to_string(count) + " " + std::string(word) + (count == 1 ? "" : "s");
}

// A line saying what the bytes hold, for both the C file and the header.
std::string DescriptionComment(const ArrayDescription& array) {
  const LayoutSize size = SizeOf(array.layout, array.width, array.height);
  std::string text = "// " + array.name + ": " + std::to_string(array.width) + " x " + std::to_string(array.height) +
                     " pixels, 1 = set; ";
  if (array.layout == Layout::Pages) {
    text += Plural(size.count, "page") + " of " + Plural(size.stride, "byte") +
            ", a byte a column of 8 rows, the top row in bit 0\n";
  } else {
    text += Plural(size.count, "row") + " of " + Plural(size.stride, "byte") + ", the leftmost pixel in bit " +
            (array.bitOrder == BitOrder::Msb ? "7" : "0") + "\n";
  }
  return text;
}

// The array's element count: a C array has at least one element.
std::uint64_t DeclaredCount(const ArrayDescription& array) {
  return std::max<std::uint64_t>(SizeOf(array.layout, array.width, array.height).Bytes(), 1);
}

std::string Declarator(const ArrayDescription& array) {
  std::string text = array.storage == Storage::Plain ? "unsigned char " : "const unsigned char ";
  text += array.name + "[" + std::to_string(DeclaredCount(array)) + "]";
  if (array.storage == Storage::Progmem) text += " PROGMEM";
  return text;
}

// Values as "0xHH," with `digits` choosing the letter case, a line each
// chunk at most, every line indented and ended by the last value's comma.
class HexArrayEncoder : public Encoder {
public:
  HexArrayEncoder(ByteSink& sink, std::string opening, std::string_view digits, std::uint64_t bytes)
      : sink_(sink), opening_(std::move(opening)), empty_(bytes == 0) {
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

  void End() override { sink_.Write(empty_ ? "  0x00,  // no pixels\n};\n" : "};\n"); }

private:
  ByteSink& sink_;
  std::string opening_;
  std::array<std::array<char, 6>, 256> values_{};  // " 0xHH," for each byte
  bool empty_;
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

std::string COpening(const ArrayDescription& array) {
  std::string text = DescriptionComment(array);
  if (!array.header.empty()) {
    text += "#include \"" + array.header + "\"\n";
  } else if (array.storage == Storage::Progmem) {
    text += kProgmemBlock;
  }
  return text + Declarator(array) + " = {\n";
}

std::string XbmOpening(const ArrayDescription& array) {
  return "#define " + array.name + "_width " + std::to_string(array.width) + "\n#define " + array.name + "_height " +
         std::to_string(array.height) + "\nstatic unsigned char " + array.name + "_bits[] = {\n";
}

}  // namespace

std::unique_ptr<Encoder> MakeEncoder(Format format, const ArrayDescription& array, ByteSink& sink) {
  const std::uint64_t bytes = SizeOf(array.layout, array.width, array.height).Bytes();
  switch (format) {
    case Format::C:
      return std::make_unique<HexArrayEncoder>(sink, COpening(array), "0123456789ABCDEF", bytes);
    case Format::Xbm:
      return std::make_unique<HexArrayEncoder>(sink, XbmOpening(array), "0123456789abcdef", bytes);
    case Format::Pbm:
      return std::make_unique<RawEncoder>(
          sink, "P4\n" + std::to_string(array.width) + " " + std::to_string(array.height) + "\n");
    case Format::Bin:
      break;
  }
  return std::make_unique<RawEncoder>(sink, std::string());
}

std::string HeaderText(const ArrayDescription& array) {
  const std::string macro = Upper(array.name);
  const LayoutSize size = SizeOf(array.layout, array.width, array.height);
  std::string text = DescriptionComment(array);
  text += "#ifndef " + macro + "_H\n#define " + macro + "_H\n\n";
  if (array.storage == Storage::Progmem) text += std::string(kProgmemBlock) + "\n";
  text += "#define " + macro + "_WIDTH " + std::to_string(array.width) + "\n";
  text += "#define " + macro + "_HEIGHT " + std::to_string(array.height) + "\n";
  text += "#define " + macro + "_STRIDE " + std::to_string(size.stride) + "\n\n";
  text += "#ifdef __cplusplus\nextern \"C\" {\n#endif\n\n";
  text += "extern " + Declarator(array) + ";\n\n";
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
