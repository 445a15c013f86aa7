// libFuzzer target: decodes the input with dotpack's BMP decoder, as RGBA rows
// or as bits (by the input's last byte).
#include "formats/bmp_picture.h"
#include "fuzz/fuzz_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_formats::Decode<formats::BmpPicture>(data, size, size > 0 && (data[size - 1] & 1U) != 0);
  return 0;
}
