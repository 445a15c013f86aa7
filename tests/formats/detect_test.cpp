// What a file is, from its first bytes: the table of kinds dotpack tells
// apart, and what it says of each it does not read.
#include <gtest/gtest.h>

#include "formats/decoders.h"
#include "formats/detect.h"
#include "tests/formats/read_formats.h"

namespace {

using formats::Kind;

// The length comes from the view, so zero bytes inside the text are kept, and chars from 0x80 up
// arrive as the same byte values, unsigned.
std::vector<std::uint8_t> BytesOf(std::string_view text) {
  return {text.begin(), text.end()};
}

// Kinds are compared through their descriptions, so that a failed check prints words instead of a
// bare enum value.
std::string_view Name(Kind kind) {
  return formats::Description(kind);
}

TEST(Detect, EachKindByItsFirstBytes) {
  using namespace std::string_view_literals;
  // The sv suffix takes the length from the literal; a view made from a plain pointer would end at
  // the first \0, and the icon's bytes would be empty. Some literals are split because a hex
  // escape takes in the hex digits after it: \x18 directly before the f of ftyp would be read as
  // \x18f. The two VP8X cases differ in their flags byte alone, where 0x12 has the animation bit
  // 0x02 that 0x10 lacks.
  const std::vector<std::pair<std::string_view, Kind>> cases{
      {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR"sv, Kind::Png},
      {"\x89PNG\n\x1a\n"sv, Kind::Png},  // a signature damaged in text mode: the reader's failure
      {"\xFF\xD8\xFF\xE0\0\x10JFIF"sv, Kind::Jpeg},
      {"\xFF\xD8\xFF\xDB"sv, Kind::Jpeg},
      {"GIF89a\x01\0\x01\0"sv, Kind::Gif},
      {"GIF87a"sv, Kind::Gif},
      {"RIFF\x24\0\0\0WEBPVP8 "sv, Kind::Webp},
      {"RIFF\x24\0\0\0WEBPVP8X\x0a\0\0\0\x10\0\0\0"sv, Kind::Webp},  // alpha, still
      {"RIFF\x24\0\0\0WEBPVP8X\x0a\0\0\0\x12\0\0\0"sv, Kind::AnimatedWebp},
      {"BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0"sv, Kind::Bmp},
      {"BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x7C\0\0\0"sv, Kind::Bmp},
      {"BMP is a format"sv, Kind::Text},            // "BM" without a header size of BMP
      {"RIFF\x10\0\0\0WAVEfmt "sv, Kind::Unknown},  // RIFF holds sound too
      {"II*\0\x08\0\0\0"sv, Kind::Tiff},
      {"MM\0*\0\0\0\x08"sv, Kind::Tiff},
      {"<?xml version=\"1.0\"?>\n<!-- drawn -->\n<!DOCTYPE svg>\n<svg xmlns=\"http://www.w3.org/2000/svg\">"sv,
       Kind::Svg},
      {"\xEF\xBB\xBF<svg width=\"10\">"sv, Kind::Svg},
      {"<html><body><svg></svg></body></html>"sv, Kind::Text},  // a page that holds a drawing
      {"%PDF-1.7\n"sv, Kind::Pdf},
      {"%!PS-Adobe-3.0 EPSF-3.0"sv, Kind::PostScript},
      {"\0\0\x01\0\x01\0\x10\x10"sv, Kind::Ico},
      {"\0\0\x02\0\x01\0\x20\x20"sv, Kind::Cursor},
      {"\0\0\0\x18"
       "ftypheic\0\0\0\0mif1heic"sv,
       Kind::Heic},
      {"\0\0\0\x1c"
       "ftypavif\0\0\0\0avifmif1miaf"sv,
       Kind::Avif},
      {"\0\0\0\x18"
       "ftypmp42\0\0\0\0isommp42"sv,
       Kind::Unknown},  // a video
      {"\0\0\0\x0CjP  \r\n\x87\n"sv, Kind::Jpeg2000},
      {"\xFF\x0A\xFA"sv, Kind::JpegXl},
      {"8BPS\0\x01"sv, Kind::Photoshop},
      {"gimp xcf v011"sv, Kind::Gimp},
      {"P6\n3 2\n255\n"sv, Kind::Netpbm},
      {"P4 8 8\n"sv, Kind::Netpbm},
      {"P4x"sv, Kind::Text},
      {"#define logo_width 16\n#define logo_height 8\n"sv, Kind::XBitmap},
      {"PK\x03\x04\x14\0"sv, Kind::Zip},
      {"\x1F\x8B\x08\0"sv, Kind::Gzip},
      {"A line of text\r\nand another, \xC3\xA9t\xC3\xA9.\n"sv, Kind::Text},
      {""sv, Kind::Empty},
      {"\x7F"
       "ELF\x02\x01\x01"sv,
       Kind::Unknown},
      {"\0\x01\x02\x03"sv, Kind::Unknown},
  };
  for (const auto& [bytes, kind] : cases) {
    // The bytes are printed escaped beside a failure, since the cases share this one check and
    // could not be told apart otherwise.
    EXPECT_EQ(Name(formats::Detect(BytesOf(bytes))), Name(kind)) << ::testing::PrintToString(std::string(bytes));
  }
}

// The reader refuses any signature not its own; only "\x89PNG" and line
// ends that are not the signature's are told to have been changed on the way.
TEST(Detect, APngSignatureChangedInTransfer) {
  using namespace std::string_view_literals;
  // The right signature is 89 50 4E 47 0D 0A 1A 0A. A converted line end departs from it, while a
  // file that stops after \r is still a correct beginning and so counts as unchanged.
  const std::vector<std::pair<std::string_view, bool>> cases{
      {"\x89PNG\n\x1A\n\0\0\0\x0DIHDR"sv, true},        // CR LF made LF
      {"\x89PNG\r\r\n\x1A\r\n\0\0\0\x0DIHDR"sv, true},  // LF made CR LF
      {"\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR"sv, false},     // as it should be
      {"\x89PNG\r"sv, false},                           // cut short, not changed
      {"GIF89a\r\n\x1A\n"sv, false},
  };
  for (const auto& [bytes, changed] : cases) {
    EXPECT_EQ(formats::PngSignatureChangedInTransfer(BytesOf(bytes)), changed)
        << ::testing::PrintToString(std::string(bytes));
  }
}

TEST(Detect, OnlyTheFirstBytesCount) {
  // The buffer holds kSniffBytes letters, and the three JPEG bytes then go in front, which makes
  // it three bytes longer than that. The opening signature must decide, though what follows it is
  // still plain text.
  std::vector<std::uint8_t> text(formats::kSniffBytes, 'a');
  EXPECT_EQ(formats::Detect(text), Kind::Text);
  text.insert(text.begin(), {0xFF, 0xD8, 0xFF});
  EXPECT_EQ(formats::Detect(text), Kind::Jpeg);
}

TEST(Detect, WhatDotpackSaysOfWhatItDoesNotRead) {
  // The local string shares its name with the namespace. The later uses of formats:: still find
  // the namespace, since a name before :: is looked up among namespaces and types, not variables.
  const std::string formats = formats::ReadFormats();
  const std::vector<std::pair<Kind, std::string>> cases{
      {Kind::Svg, "an SVG drawing, which dotpack does not read; it reads " + formats +
                      " (convert it first, e.g. rsvg-convert or ImageMagick)"},
      {Kind::Tiff,
       "a TIFF image, which dotpack does not read; it reads " + formats + " (convert it first, e.g. with ImageMagick)"},
      {Kind::Pdf, "a PDF document, which dotpack does not read; it reads " + formats +
                      " (convert a page first, e.g. pdftoppm or ImageMagick)"},
      {Kind::Heic, "a HEIC image, which dotpack does not read; it reads " + formats +
                       " (convert it first, e.g. heif-convert or ImageMagick)"},
      {Kind::Zip,
       "a ZIP archive, which dotpack does not read; it reads " + formats + " (unpack the image from it first)"},
      {Kind::Text, "a text file, not an image; dotpack reads " + formats},
      {Kind::Empty, "an empty file; dotpack reads " + formats},
      {Kind::Unknown,
       "not an image that dotpack recognises; it reads " + formats + " (convert it first, e.g. with ImageMagick)"},
  };
  // Whole sentences are compared, so a change of wording, punctuation or advice in
  // UnreadableMessage has to be made in the table above too.
  for (const auto& [kind, message] : cases) EXPECT_EQ(formats::UnreadableMessage(kind), message);
}

TEST(Detect, TheFormatsThisBuildReads) {
  const std::string expected = formats_test::ReadFormats();
  EXPECT_EQ(formats::ReadFormats(), expected);
  for (const auto& [kind, reads] : std::vector<std::pair<Kind, bool>>{
           {Kind::Jpeg, DOTPACK_READS_JPEG}, {Kind::Gif, DOTPACK_READS_GIF}, {Kind::Webp, DOTPACK_READS_WEBP}}) {
    // The build switch and the decoder lookup must agree both ways: a format switched on needs a
    // decoder, and one switched off must give null.
    EXPECT_EQ(formats::DecoderFor(kind) != nullptr, reads) << Name(kind);
    if (!reads) {
      EXPECT_EQ(formats::UnreadableMessage(kind), std::string(Name(kind)) + "; this build reads " + expected + " only");
    }
  }
  // BMP has no switch in the list above: its decoder must be there whichever of those three are
  // built in.
  EXPECT_NE(formats::DecoderFor(Kind::Bmp), nullptr);
}

}  // namespace
