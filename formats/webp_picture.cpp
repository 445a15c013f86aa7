/*
 * Decodes a still WebP picture while its file is being read. The constructor collects just enough
 * bytes in head_ for libwebp to tell the size, and refuses animations and sizes that do not pass
 * the checks. SendRgba then feeds those same bytes to an incremental decoder, followed by the rest
 * of the source piece by piece, and sends rows as they are finished. It uses up both head_ and the
 * source, so it can run once per object.
 */
#include "formats/webp_picture.h"

#include <webp/decode.h>

#include <string>

#include "picture/picture_failure.h"

namespace formats {
namespace {

constexpr std::size_t kPieceBytes = 65536;
// Metadata before the picture's own header (an ICC profile, Exif) beyond this is not waited for.
constexpr std::size_t kLongestHead = std::size_t{16} << 20;

const std::string kAgain = "; it may be corrupted, try obtaining it again";

[[noreturn]] void EndsEarly() {
  throw dotpack::PictureFailure(
      "this WebP file ends early, before its last row; it may be cut short, try obtaining it again");
}

[[noreturn]] void RaiseStatus(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
      throw dotpack::PictureFailure(
          "not enough memory to decode this WebP file; close other programs, or make it smaller");
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      throw dotpack::PictureFailure(
          "this WebP file uses a feature that libwebp does not read; convert it first, e.g. with ImageMagick");
    case VP8_STATUS_NOT_ENOUGH_DATA:
      EndsEarly();
    default:
      throw dotpack::PictureFailure("this WebP file is damaged" + kAgain);
  }
}

// Appends up to `count` bytes of the source to `bytes`; how many came.
std::size_t ReadMore(ByteSource& source, std::vector<std::uint8_t>& bytes, std::size_t count) {
  // Grown first to give Read room, then cut back to what came, so no filler zeros reach libwebp.
  const std::size_t start = bytes.size();
  bytes.resize(start + count);
  const std::size_t got = source.Read(std::span(bytes).subspan(start));
  bytes.resize(start + got);
  return got;
}

struct DecoderDeleter {
  void operator()(WebPIDecoder* decoder) const noexcept { WebPIDelete(decoder); }
};

}  // namespace

WebpPicture::WebpPicture(std::unique_ptr<ByteSource> source, MemoryCheck canObtain) : source_(std::move(source)) {
  WebPBitstreamFeatures features{};
  for (;;) {
    // Twice as much each time, from 64 bytes.
    if (head_.size() >= kLongestHead) {
      throw dotpack::PictureFailure("this WebP file has more than 16 MiB of data before its picture" + kAgain);
    }
    // Asks for as many bytes as are already held: 64, then 64 more for 128, then 128 more for 256.
    // The header is parsed again from the start each time, and doubling keeps those attempts few.
    if (ReadMore(*source_, head_, std::max(head_.size(), std::size_t{64})) == 0) EndsEarly();
    const VP8StatusCode status = WebPGetFeatures(head_.data(), head_.size(), &features);
    if (status == VP8_STATUS_OK) break;
    if (status != VP8_STATUS_NOT_ENOUGH_DATA) RaiseStatus(status);
  }
  if (features.has_animation) {
    throw dotpack::PictureFailure(
        "this WebP file is an animation, which dotpack does not read; take one frame first, e.g. with ImageMagick");
  }
  CheckSize("WebP", static_cast<std::uint64_t>(std::max(features.width, 0)),
            static_cast<std::uint64_t>(std::max(features.height, 0)));
  width_ = static_cast<std::uint32_t>(features.width);
  height_ = static_cast<std::uint32_t>(features.height);
  // Four bytes a pixel for the whole picture, which libwebp holds while decoding; asked about
  // here, before any of it is allocated.
  CheckMemory(canObtain, std::uint64_t{4} * width_ * height_, "WebP", width_, height_);
}

void WebpPicture::SendRgba(dotpack::RgbaRowSink& sink) {
  // With no buffer given, libwebp allocates the output itself and frees it with the decoder.
  const std::unique_ptr<WebPIDecoder, DecoderDeleter> decoder(WebPINewRGB(MODE_RGBA, nullptr, 0, 0));
  if (!decoder) RaiseStatus(VP8_STATUS_OUT_OF_MEMORY);
  std::vector<std::uint8_t> piece = std::move(head_);
  std::uint32_t sent = 0;
  for (;;) {
    // libwebp copies what it is given, so `piece` can be refilled afterwards. SUSPENDED only means
    // that it wants more data.
    const VP8StatusCode status = WebPIAppend(decoder.get(), piece.data(), piece.size());
    if (status != VP8_STATUS_OK && status != VP8_STATUS_SUSPENDED) RaiseStatus(status);
    int decoded = 0;
    int width = 0;
    int height = 0;
    int stride = 0;
    const std::uint8_t* rows = WebPIDecGetRGB(decoder.get(), &decoded, &width, &height, &stride);
    // Null until decoding has got far enough to have an output picture.
    if (rows != nullptr) {
      if (static_cast<std::uint32_t>(width) != width_ || static_cast<std::uint32_t>(height) != height_) {
        throw dotpack::PictureFailure("this WebP file's picture differs in size from its header" + kAgain);
      }
      // `decoded` counts from the top of the picture, not from the last call: after 16 and then
      // 40, the second round sends rows 16 to 39.
      for (; sent < static_cast<std::uint32_t>(decoded) && sent < height_; ++sent) {
        // Rows lie `stride` bytes apart, which may exceed the 4 * width_ bytes of pixels sent.
        sink.Row(std::span(rows + std::size_t{sent} * static_cast<std::size_t>(stride), std::size_t{4} * width_));
      }
    }
    if (status == VP8_STATUS_OK) break;
    piece.clear();
    if (ReadMore(*source_, piece, kPieceBytes) == 0) EndsEarly();
  }
  if (sent != height_) EndsEarly();
}

}  // namespace formats
