// libFuzzer target: decodes the input as a PNG file and lays the image out
// as the C text, into a sink; then reads the image data once more as RGBA
// rows, which must give the same bits. The reader's own failures and a
// refused allocation are the expected ways out; anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dotsmith/text/c_array_text.h"
#include "platform/platform.h"
#include "png/png_reader.h"
#include "png/rgba_rows.h"
#include "png/stream/byte_source.h"
#include "png/stream/fault.h"

namespace {

// Declared pixel stores above this are skipped: decoding real rows of them
// takes seconds per input and the memory is legitimate. The resource-limit
// tests cover the big images instead.
constexpr std::uint64_t kMaxPixelStoreBytes = std::uint64_t{16} << 20;

std::uint32_t BigEndian32(const std::uint8_t* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

// The pixel store the first chunk asks for, when it is a header.
std::uint64_t DeclaredStoreBytes(std::span<const std::uint8_t> input) {
  if (input.size() < 24 || std::string_view(reinterpret_cast<const char*>(input.data() + 12), 4) != "IHDR") return 0;
  return (std::uint64_t{BigEndian32(input.data() + 16)} + 7) / 8 * BigEndian32(input.data() + 20);
}

// Images above this many pixels are not read a second time: an interlaced
// one is decoded again for every band, which would cost seconds per input.
constexpr std::uint64_t kMaxReplayedPixels = std::uint64_t{1} << 20;
// Small bands, so that interlaced images take several.
constexpr std::size_t kBandBytes = std::size_t{1} << 16;

// Traps unless the RGBA rows come in order and give the bit image's bits.
class SameBits final : public dotsmith::png::RgbaRowSink {
public:
  explicit SameBits(const dotsmith::png::BitImage& image) : image_(image) {}
  void Row(std::uint32_t y, std::span<const std::uint8_t> rgba) override {
    if (y != next_++ || rgba.size() != std::size_t{4} * image_.Width()) __builtin_trap();
    for (std::uint32_t x = 0; x < image_.Width(); ++x) {
      const bool set = (rgba[4 * x] | rgba[4 * x + 1] | rgba[4 * x + 2]) != 0;
      if (set != (((image_.Row(y)[x / 8] >> (7 - x % 8)) & 1U) != 0)) __builtin_trap();
    }
  }
  [[nodiscard]] std::uint32_t RowsSeen() const noexcept { return next_; }

private:
  const dotsmith::png::BitImage& image_;
  std::uint32_t next_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  if (DeclaredStoreBytes(input) > kMaxPixelStoreBytes) return -1;  // not added to the corpus
  dotsmith::png::MemorySource source(input);
  std::optional<dotsmith::png::DecodedPng> png;
  try {
    png = dotsmith::png::ReadPngWithReplay(source, platform::CanReserveAddressSpace);
    std::string sink = dotsmith::SizeLine(png->bits.Width(), png->bits.Height());
    sink += dotsmith::DeclarationLine("image", std::uint64_t{png->bits.Stride()} * png->bits.Height());
    for (std::uint32_t y = 0; y < png->bits.Height(); ++y) {
      sink.clear();
      dotsmith::AppendRowBlock(png->bits.Row(y), sink);
    }
  } catch (const dotsmith::png::Fault&) {
    return 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // The same bytes read again: any fault now is a finding too.
  const dotsmith::png::BitImage& image = png->bits;
  if (std::uint64_t{image.Width()} * image.Height() <= kMaxReplayedPixels) {
    SameBits same(image);
    if (!dotsmith::png::ReplayRgbaRows(source, png->replay, same, kBandBytes) || same.RowsSeen() != image.Height())
      __builtin_trap();
  }
  return 0;
}
