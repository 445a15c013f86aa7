// The output formats' text around the bytes.
#include <gtest/gtest.h>

#include "dotpack/encoder.h"
#include "tests/dotpack/row_collector.h"

namespace {

using dotpack_test::Bytes;

// Feeds bytes written by hand to the encoders of the output formats and compares the text that
// comes out with the text expected. Encode runs one encoder from Begin through its chunks to End,
// while the sink gathers what is written into one string. Array and Logo fill in the description
// that the encoder and HeaderText work from. No picture is converted here, so a failure points at
// the text around the bytes and not at the pixels.
struct Text final : dotpack::ByteSink {
  void Write(std::string_view bytes) override { text += bytes; }
  std::string text;
};

// The sink is declared before the encoder that writes to it, so it is destroyed after it.
std::string Encode(dotpack::Format format, const dotpack::ArrayDescription& array, const std::vector<Bytes>& chunks) {
  Text out;
  const auto encoder = dotpack::MakeEncoder(format, array, out);
  encoder->Begin();
  // Each chunk is one row, or one page in the Pages layout. The C text starts a new line at every
  // chunk, so how the bytes are split matters and not just their sum.
  for (const Bytes& chunk : chunks) encoder->Chunk(chunk);
  encoder->End();
  return out.text;
}

dotpack::ArrayDescription Array(std::string name, std::uint32_t width, std::uint32_t height,
                                dotpack::Layout layout = dotpack::Layout::Rows) {
  dotpack::ArrayDescription array;
  array.name = std::move(name);
  array.width = width;
  array.height = height;
  array.layout = layout;
  return array;
}

dotpack::ArrayDescription Logo(dotpack::Storage storage = dotpack::Storage::Plain) {
  auto array = Array("logo", 20, 2);
  array.storage = storage;
  return array;
}

TEST(Encoder, CArrayRowsWrapAtSixteenValues) {
  Bytes wide(17);
  // Values run from 0 to 16 * 15 = 240, all different and all within a byte, so a lost or swapped
  // value shows.
  for (std::size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<std::uint8_t>(i * 15);
  // 136 pixels are 17 bytes, one more than a line holds. The 17th value gets a line of its own,
  // and the second row must not continue that line.
  const auto array = Array("wide", 136, 2);
  EXPECT_EQ(Encode(dotpack::Format::C, array, {wide, Bytes(17, 0xFF)}),
            "// wide: 136 x 2 pixels, 1 = set; 2 rows of 17 bytes, the leftmost pixel in bit 7\n"
            "unsigned char wide[34] = {\n"
            "  0x00, 0x0F, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A, 0x69, 0x78, 0x87, 0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1,\n"
            "  0xF0,\n"
            "  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,\n"
            "  0xFF,\n"
            "};\n");
}

TEST(Encoder, StorageClassesAndTheHeader) {
  // 20 pixels need 2.5 bytes, rounded up to 3 a row, so two rows give the 6 in the array's size.
  const std::vector<Bytes> rows{{0xC1, 0x00, 0x10}, {0xFF, 0x08, 0x00}};
  EXPECT_EQ(Encode(dotpack::Format::C, Logo(dotpack::Storage::Const), rows),
            "// logo: 20 x 2 pixels, 1 = set; 2 rows of 3 bytes, the leftmost pixel in bit 7\n"
            "// const: in flash on ARM and ESP32, but copied into RAM on AVR (--storage=progmem keeps it in flash "
            "there)\n"
            "const unsigned char logo[6] = {\n  0xC1, 0x00, 0x10,\n  0xFF, 0x08, 0x00,\n};\n");
  // Only the part from the guards to the declaration is searched for; the whole text is printed if
  // it is not found.
  const std::string progmem = Encode(dotpack::Format::C, Logo(dotpack::Storage::Progmem), rows);
  EXPECT_NE(
      progmem.find("#if defined(__AVR__)\n#include <avr/pgmspace.h>\n#elif defined(ESP8266)\n#include <pgmspace.h>\n"
                   "#endif\n#ifndef PROGMEM\n#define PROGMEM\n#endif\n"
                   "const unsigned char logo[6] PROGMEM = {\n"),
      std::string::npos)
      << progmem;
  auto withHeader = Logo(dotpack::Storage::Progmem);
  withHeader.header = "logo.h";
  // With a header named, its include takes the place of the PROGMEM guards, but the definition
  // itself still carries PROGMEM.
  EXPECT_EQ(Encode(dotpack::Format::C, withHeader, rows),
            "// logo: 20 x 2 pixels, 1 = set; 2 rows of 3 bytes, the leftmost pixel in bit 7\n"
            "#include \"logo.h\"\n"
            "const unsigned char logo[6] PROGMEM = {\n  0xC1, 0x00, 0x10,\n  0xFF, 0x08, 0x00,\n};\n");
  // Plain storage leaves both const and PROGMEM out of the declaration. The stride is the 3 bytes
  // of a row.
  EXPECT_EQ(dotpack::HeaderText(Logo()),
            "// logo: 20 x 2 pixels, 1 = set; 2 rows of 3 bytes, the leftmost pixel in bit 7\n"
            "#ifndef LOGO_H\n#define LOGO_H\n\n"
            "#define LOGO_WIDTH 20\n#define LOGO_HEIGHT 2\n#define LOGO_STRIDE 3\n\n"
            "#ifdef __cplusplus\nextern \"C\" {\n#endif\n\n"
            "extern unsigned char logo[6];\n\n"
            "#ifdef __cplusplus\n}\n#endif\n\n#endif\n");
}

TEST(Encoder, PagesAreDescribedAsPages) {
  // 9 rows take two pages, the second holding row 8 alone. Its bytes 0, 1, 0 set just the middle
  // column of that row, in bit 0.
  const auto array = Array("oled", 3, 9, dotpack::Layout::Pages);
  const std::string text = Encode(dotpack::Format::C, array, {{1, 2, 3}, {0, 1, 0}});
  EXPECT_EQ(text,
            "// oled: 3 x 9 pixels, 1 = set; 2 pages of 3 bytes, a byte a column of 8 rows, the top row in bit 0\n"
            "unsigned char oled[6] = {\n  0x01, 0x02, 0x03,\n  0x00, 0x01, 0x00,\n};\n");
  // A page has one byte for each column, so the stride equals the width of 3; as rows, 3 pixels
  // would fit in one byte.
  EXPECT_NE(dotpack::HeaderText(array).find("#define OLED_STRIDE 3\n"), std::string::npos);
}

TEST(Encoder, AnImageWithoutPixelsStillDeclaresAnArray) {
  // 4 rows of 0 bytes would give an array of length 0, which standard C and C++ do not allow, so
  // one zero byte is written instead.
  const auto array = Array("none", 0, 4);
  EXPECT_EQ(Encode(dotpack::Format::C, array, {{}, {}, {}, {}}),
            "// none: 0 x 4 pixels, 1 = set; 4 rows of 0 bytes, the leftmost pixel in bit 7\n"
            "unsigned char none[1] = {\n  0x00,  // no pixels\n};\n");
}

TEST(Encoder, XbmPbmAndRawBytes) {
  // All three formats get the same bytes and pass them on unchanged. The encoder does not turn the
  // bits round for XBM, so their order has to be settled before they reach it.
  const std::vector<Bytes> rows{{0x83, 0x00, 0x08}, {0xFF, 0x0A, 0x00}};
  EXPECT_EQ(Encode(dotpack::Format::Xbm, Logo(), rows),
            "#define logo_width 20\n#define logo_height 2\nstatic unsigned char logo_bits[] = {\n"
            "  0x83, 0x00, 0x08,\n  0xff, 0x0a, 0x00,\n};\n");
  // The length is given because the data holds zero bytes, at which a string made from the literal
  // alone would end: 8 characters of header and 6 bytes of pixels make 14.
  EXPECT_EQ(Encode(dotpack::Format::Pbm, Logo(), rows), std::string("P4\n20 2\n\x83\x00\x08\xFF\x0A\x00", 14));
  EXPECT_EQ(Encode(dotpack::Format::Bin, Logo(), rows), std::string("\x83\x00\x08\xFF\x0A\x00", 6));
}

}  // namespace
