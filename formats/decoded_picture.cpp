/*
 * Makes packed bits out of a decoder's RGBA rows, and refuses pictures that are empty, too large
 * or beyond the memory at hand. SendBits wraps the caller's sink in BitsOfRgba and runs SendRgba
 * into it, so a decoder that writes RGBA serves both outputs. The two checks either return
 * silently or throw a PictureFailure.
 */
#include "formats/decoded_picture.h"

#include <vector>

#include "picture/picture_failure.h"

namespace formats {
namespace {

class BitsOfRgba final : public dotpack::RgbaRowSink {
public:
  BitsOfRgba(std::uint32_t width, dotpack::BitRowSink& sink) : bits_(dotpack::BitStride(width)), sink_(sink) {}
  void Row(std::span<const std::uint8_t> rgba) override {
    // One buffer serves every row and the loop only sets bits, so the row before must be wiped
    // first.
    std::fill(bits_.begin(), bits_.end(), std::uint8_t{0});
    for (std::size_t x = 0; x < rgba.size() / 4; ++x) {
      if ((rgba[4 * x] | rgba[4 * x + 1] | rgba[4 * x + 2]) != 0) {
        // The leftmost pixel takes the top bit: x = 10 sets 0x20 in byte 1. Alpha plays no part.
        bits_[x / 8] = static_cast<std::uint8_t>(bits_[x / 8] | (0x80U >> (x % 8)));
      }
    }
    sink_.Row(bits_);
  }

private:
  std::vector<std::uint8_t> bits_;
  dotpack::BitRowSink& sink_;
};

std::string SizeText(std::uint64_t width, std::uint64_t height) {
  return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

}  // namespace

void CheckSize(const std::string& format, std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0) {
    throw dotpack::PictureFailure("this " + format + " image has no pixels (" + SizeText(width, height) +
                                  "); it may be corrupted, try obtaining it again");
  }
  if (width > kMaxSide || height > kMaxSide) {
    throw dotpack::PictureFailure("this " + format + " image is " + SizeText(width, height) +
                                  "; dotpack reads images up to " + std::to_string(kMaxSide) + " pixels wide and high");
  }
}

void CheckMemory(MemoryCheck canObtain, std::uint64_t bytes, const std::string& format, std::uint32_t width,
                 std::uint32_t height) {
  if (canObtain(bytes)) return;
  // Rounded up, so one byte over 2 MiB reads as 3 and a small request does not show as 0.
  const std::uint64_t mebibytes = (bytes + (std::uint64_t{1} << 20) - 1) >> 20;
  throw dotpack::PictureFailure("not enough memory to decode this " + format + " image of " + SizeText(width, height) +
                                " (" + std::to_string(mebibytes) +
                                " MiB at once); close other programs, or make the image smaller");
}

void DecodedPicture::SendBits(dotpack::BitRowSink& sink) {
  BitsOfRgba bits(Width(), sink);
  SendRgba(bits);
}

}  // namespace formats
