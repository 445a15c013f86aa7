/*
 * Runs the PNG reader over bytes in memory and gives tests something to compare: the image, its
 * bits as text, or the failure line. Overloads without a memory check pass in the platform's, and
 * DecodeVerdict goes through Decode.
 */
#include "tests/support/decoding.h"

#include "platform/platform.h"
#include "png/stream/byte_source.h"

namespace testing_support {

dotsmith::png::BitImage Decode(const Bytes& file) {
  return Decode(file, platform::CanReserveAddressSpace);
}

dotsmith::png::BitImage Decode(const Bytes& file, dotsmith::png::MemoryCheck canObtain) {
  dotsmith::png::MemorySource source(file);
  return dotsmith::png::ReadPng(source, canObtain);
}

std::string BitsOf(const dotsmith::png::BitImage& image) {
  std::string text;
  for (std::uint32_t y = 0; y < image.Height(); ++y) {
    for (std::uint32_t x = 0; x < image.Width(); ++x) {
      // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
      text += ((image.Row(y)[x / 8] >> (7 - x % 8)) & 1) != 0 ? '1' : '0';
    }
    text += '\n';
  }
  return text;
}

std::string DecodeVerdict(const Bytes& file) {
  return DecodeVerdict(file, platform::CanReserveAddressSpace);
}

std::string DecodeVerdict(const Bytes& file, dotsmith::png::MemoryCheck canObtain) {
  return FailureLine([&] { (void)Decode(file, canObtain); });
}

}  // namespace testing_support
