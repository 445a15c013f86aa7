// The formats a file that is no PNG file is told to be by its first bytes,
// and the bytes that must not be taken for one.
#include "dotpack/file_signatures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

TEST(FileSignatures, NameTheFormatOnlyWhereTheBytesTellIt) {
  using namespace std::string_literals;
  struct Case {
    std::string first;
    std::string sentence;  // empty: nothing to say
  };
  const std::string saveAsPng = "; save it as PNG first";
  const std::vector<Case> cases{
      {""s, "the file is empty"},
      {"\xFF\xD8\xFF\xE1rest"s, "not a PNG file but a JPEG image" + saveAsPng},
      {"GIF87a\x01\0"s, "not a PNG file but a GIF image" + saveAsPng},
      {"RIFF\x10\0\0\0WEBPVP8 "s, "not a PNG file but a WebP image" + saveAsPng},
      {"RIFF\x10\0\0\0WAVEfmt "s, ""},
      {"BM\x36\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0"s, "not a PNG file but a BMP image" + saveAsPng},
      {"BMW hello, this is a letter"s, ""},
      {"II*\0\x08\0\0\0"s, "not a PNG file but a TIFF image" + saveAsPng},
      {"P4\n16 16\n"s, "not a PNG file but a Netpbm image" + saveAsPng},
      {"P4x"s, ""},
      {"%PDF-1.7"s, "not a PNG file but a PDF document" + saveAsPng},
      {"#define logo_width 16"s, "not a PNG file but C text (an X bitmap?)" + saveAsPng},
      {"\x89PNG\n\x1A\n\0\0\0\x0DIHDR"s,
       "damaged PNG file: the line ends in its signature were changed, as a transfer in text mode changes them; copy "
       "it again in binary mode"},
      {"\x89PNG\r"s, ""},  // cut short, not changed
      {"hello, display\n"s, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.first));
    const auto bytes = Bytes(c.first);
    const auto sentence = dotpack::NotAPngSentence(bytes);
    EXPECT_EQ(sentence.value_or(""), c.sentence);
  }
}

}  // namespace
