/*
 * Supplies a one-byte image and the text expected for it, so that tests can compare whole outputs.
 */
#include "tests/support/first_pixel_image.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace testing_support {

Bytes FirstPixelImage() {
  SampleImage image = SampleImage::Filled(8, 1, 8, 0, 0);
  // Only the leftmost of eight pixels is set, which is the top bit of the single output byte,
  // 0x80.
  image.At(0, 0) = 255;
  return PngBuilder::Encode(image);
}

std::string FirstPixelImageText(std::string_view arrayName) {
  return "// size: 8x1\r\nunsigned char " + std::string(arrayName) + "[1] = {\r\n0x80, \r\n};\r\n";
}

#ifdef _WIN32
std::string InCodePage(const std::wstring& text, unsigned codePage) {
  const int size =
      ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  // The first call only measured; the length was given, so no terminator is counted.
  std::string bytes(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
  return bytes;
}
#endif

}  // namespace testing_support
