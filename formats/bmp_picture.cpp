/*
 * Turns a BMP file into RGBA rows in two phases. The constructor runs ReadHeaders, which reads the
 * source front to back, checks the fields that later sizes and offsets depend on, and leaves
 * behind the pixel offset, the stride and either a palette or four channels, where the format has
 * them. SendRgba relies on that state: for each row it seeks, fills one buffer, lets ConvertRow
 * widen it and passes the result to the sink. What cannot be decoded ends in a PictureFailure,
 * worded as damaged, cut short or of a kind not read.
 */
#include "formats/bmp_picture.h"

#include <bit>
#include <string>
#include <vector>

#include "picture/picture_failure.h"

namespace formats {
namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kLargestInfoHeader = 124;

enum Compression : std::uint32_t {
  kRgb = 0,
  kRle8 = 1,
  kRle4 = 2,
  kBitFields = 3,
  kJpeg = 4,
  kPng = 5,
  kAlphaBitFields = 6
};

[[noreturn]] void Damaged(const std::string& what) {
  throw dotpack::PictureFailure("this BMP file's header is damaged (" + what +
                                "); it may be corrupted, try obtaining it again");
}

[[noreturn]] void EndsEarly(const std::string& where) {
  throw dotpack::PictureFailure("this BMP file ends early, " + where + "; it may be cut short, try obtaining it again");
}

// Being [[noreturn]], it can end a switch case in ReadHeaders without a break.
[[noreturn]] void NotRead(const std::string& what) {
  throw dotpack::PictureFailure("this BMP file is " + what +
                                ", which dotpack does not read; convert it first, e.g. with ImageMagick");
}

std::uint32_t Little16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | (std::uint32_t{bytes[at + 1]} << 8);
}

std::uint32_t Little32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return Little16(bytes, at) | (Little16(bytes, at + 2) << 16);
}

void ReadExactly(ByteSource& source, std::span<std::uint8_t> buffer, const std::string& where) {
  if (source.Read(buffer) != buffer.size()) EndsEarly(where);
}

// Shifts the mask down to its lowest set bit. What is left must be one unbroken run of ones, so
// that adding 1 clears them all: 0x07E0 gives shift 5 and maximum 63, while 0x0500 leaves binary
// 101 and is refused. A full 32-bit mask wraps to 0 and passes.
BmpPicture::Channel ChannelOf(std::uint32_t mask, const char* name) {
  if (mask == 0) return {};
  const auto shift = static_cast<unsigned>(std::countr_zero(mask));
  const std::uint32_t bits = mask >> shift;
  if ((bits & (bits + 1)) != 0) Damaged(std::string("its ") + name + " mask has gaps");
  return {mask, shift, bits};
}

// A mask's value as 8 bits: its top 8 bits, or its bits repeated to fill 8
// (5 bits abcde give abcdeabc), as viewers widen them.
std::uint8_t Scaled(const BmpPicture::Channel& channel, std::uint32_t value) {
  const std::uint32_t part = (value & channel.mask) >> channel.shift;
  // A channel with maximum 0 must not come here: bits would be 0 and the loop below would never
  // advance.
  const auto bits = static_cast<unsigned>(std::bit_width(channel.maximum));
  if (bits >= 8) return static_cast<std::uint8_t>(part >> (bits - 8));
  std::uint32_t wide = 0;
  // For 5 bits the shifts are 3 and -2, so 22 becomes 176 | 5 = 181 and the largest value, 31,
  // becomes 248 | 7 = 255.
  for (int shift = 8 - static_cast<int>(bits); shift > -static_cast<int>(bits); shift -= static_cast<int>(bits)) {
    wide |= shift >= 0 ? part << shift : part >> -shift;
  }
  return static_cast<std::uint8_t>(wide);
}

}  // namespace

BmpPicture::BmpPicture(std::unique_ptr<ByteSource> source) : source_(std::move(source)) {
  ReadHeaders();
}

void BmpPicture::ReadHeaders() {
  // Room for the longest header, and for the four masks that may follow the 40-byte one.
  std::array<std::uint8_t, kFileHeaderBytes + kLargestInfoHeader + 16> header{};
  const std::span<std::uint8_t> all(header);
  // The four extra bytes are the info header's own size, which decides how much more to read.
  ReadExactly(*source_, all.first(kFileHeaderBytes + 4), "inside its header");
  pixelOffset_ = Little32(all, 10);
  const std::uint32_t infoSize = Little32(all, kFileHeaderBytes);
  // Checked before the next read: it keeps infoSize - 4 from wrapping and the header inside the
  // array.
  if (infoSize != 12 && infoSize != 16 && infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 64 &&
      infoSize != 108 && infoSize != 124) {
    Damaged("a header of " + std::to_string(infoSize) + " bytes");
  }
  ReadExactly(*source_, all.subspan(kFileHeaderBytes + 4, infoSize - 4), "inside its header");
  const auto info = all.subspan(kFileHeaderBytes, infoSize);

  const bool core = infoSize == 12;  // the first version: 16-bit sides, 3-byte palette entries
  // Sides in the longer headers are signed, so 0xFFFFFFF6 is -10. Held in 64 bits, even the lowest
  // 32-bit height can be negated below.
  std::int64_t width =
      core ? std::int64_t{Little16(info, 4)} : std::int64_t{static_cast<std::int32_t>(Little32(info, 4))};
  std::int64_t height =
      core ? std::int64_t{Little16(info, 6)} : std::int64_t{static_cast<std::int32_t>(Little32(info, 8))};
  const std::uint32_t planes = Little16(info, core ? 8 : 12);
  bitsPerPixel_ = Little16(info, core ? 10 : 14);
  // Short headers end before these two fields, which then take the values for uncompressed pixels
  // and a full palette.
  const std::uint32_t compression = infoSize >= 20 ? Little32(info, 16) : kRgb;
  const std::uint32_t coloursUsed = infoSize >= 36 ? Little32(info, 32) : 0;

  if (planes != 1) Damaged(std::to_string(planes) + " planes");
  topDown_ = height < 0;
  if (height < 0) height = -height;
  if (width < 0) Damaged("a negative width");
  // Must come before the narrowing to 32 bits; it also bounds the stride and the row buffers made
  // from the sides.
  CheckSize("BMP", static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height));
  width_ = static_cast<std::uint32_t>(width);
  height_ = static_cast<std::uint32_t>(height);

  // OS/2's long header numbers its compressions differently beyond RLE.
  const bool os2 = infoSize == 16 || infoSize == 64;
  switch (compression) {
    case kRgb:
      break;
    case kRle8:
    case kRle4:
      NotRead(compression == kRle8 ? "run-length compressed (RLE8)" : "run-length compressed (RLE4)");
    case kBitFields:
    case kAlphaBitFields:
      if (os2) NotRead("compressed in OS/2's way");
      masked_ = true;
      break;
    case kJpeg:
    case kPng:
      NotRead(os2 ? "compressed in OS/2's way" : compression == kJpeg ? "a JPEG inside a BMP" : "a PNG inside a BMP");
    default:
      NotRead("compressed in a way numbered " + std::to_string(compression));
  }
  if (topDown_ && compression != kRgb && compression != kBitFields && compression != kAlphaBitFields) {
    Damaged("a top-down compressed image");
  }
  const bool valid = masked_ ? (bitsPerPixel_ == 16 || bitsPerPixel_ == 32)
                             : (bitsPerPixel_ == 1 || bitsPerPixel_ == 4 || bitsPerPixel_ == 8 || bitsPerPixel_ == 16 ||
                                bitsPerPixel_ == 24 || bitsPerPixel_ == 32);
  // Asked before `valid` is, which would call such a file damaged.
  if (bitsPerPixel_ == 2 && !masked_) NotRead("of 2 bits a pixel");
  if (!valid) Damaged(std::to_string(bitsPerPixel_) + " bits a pixel");

  std::size_t position = kFileHeaderBytes + infoSize;
  if (masked_) {
    std::array<std::uint32_t, 4> masks{};
    const std::size_t maskCount = compression == kAlphaBitFields ? 4 : 3;
    if (infoSize == 40) {
      // The masks follow the header.
      ReadExactly(*source_, all.subspan(position, 4 * maskCount), "inside its colour masks");
      for (std::size_t i = 0; i < maskCount; ++i) masks[i] = Little32(all, position + 4 * i);
      position += 4 * maskCount;
    } else {
      // Longer headers hold the masks themselves from byte 40 on: 52 bytes have room for three, 56
      // and more for four. A mask left at 0 gives an empty channel.
      for (std::size_t i = 0; i < 4 && 40 + 4 * i < infoSize; ++i) masks[i] = Little32(info, 40 + 4 * i);
    }
    constexpr std::array<const char*, 4> kNames{"red", "green", "blue", "alpha"};
    for (std::size_t i = 0; i < 4; ++i) channels_[i] = ChannelOf(masks[i], kNames[i]);
  } else if (bitsPerPixel_ == 16) {
    // Five bits each, the top bit unused.
    channels_ = {ChannelOf(0x7C00, "red"), ChannelOf(0x03E0, "green"), ChannelOf(0x001F, "blue"), Channel{}};
    // Set only after the bit depth was checked; ConvertRow then takes plain 16-bit pixels through
    // the same channels as masked ones.
    masked_ = true;
  } else if (bitsPerPixel_ <= 8) {
    const std::size_t entryBytes = core ? 3 : 4;
    // A count of 0 stands for the full palette, e.g. 16 entries at 4 bits.
    const std::size_t declared = coloursUsed == 0 ? std::size_t{1} << bitsPerPixel_ : coloursUsed;
    // Entries beyond what the indices can reach are never used.
    paletteSize_ = std::min(declared, std::size_t{1} << bitsPerPixel_);
    std::array<std::uint8_t, std::size_t{4} * 256> stored{};
    ReadExactly(*source_, std::span(stored).first(paletteSize_ * entryBytes), "inside its palette");
    for (std::size_t i = 0; i < paletteSize_; ++i) {
      const std::uint8_t* entry = stored.data() + i * entryBytes;
      // Entries are stored blue, green, red. A fourth byte is skipped and the colour made opaque.
      palette_[4 * i] = entry[2];
      palette_[4 * i + 1] = entry[1];
      palette_[4 * i + 2] = entry[0];
      palette_[4 * i + 3] = 255;
    }
    position += paletteSize_ * entryBytes;
  }
  // A gap before the pixels is accepted, since SendRgba seeks to the offset; an overlap with the
  // headers is not.
  if (pixelOffset_ < position) Damaged("its pixels start inside the header");
  // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8 words, so
  // 32 bytes.
  stride_ = (std::size_t{width_} * bitsPerPixel_ + 31) / 32 * 4;
}

void BmpPicture::ConvertRow(std::span<const std::uint8_t> stored, std::span<std::uint8_t> rgba) const {
  for (std::uint32_t x = 0; x < width_; ++x) {
    std::uint8_t* pixel = rgba.data() + std::size_t{4} * x;
    if (bitsPerPixel_ <= 8) {
      const unsigned perByte = 8 / bitsPerPixel_;
      // The leftmost pixel sits in the highest bits. At 4 bits, x = 5 reads byte 2 with shift 8 -
      // 4 * 2 = 0, its low half.
      const unsigned shift = 8 - bitsPerPixel_ * (x % perByte + 1);
      const std::size_t index = (stored[x / perByte] >> shift) & ((1U << bitsPerPixel_) - 1);
      // An index beyond the palette is black, as most viewers show it.
      static constexpr std::array<std::uint8_t, 4> kBlack{0, 0, 0, 255};
      const std::uint8_t* colour = index < paletteSize_ ? palette_.data() + 4 * index : kBlack.data();
      std::copy_n(colour, 4, pixel);
    } else if (masked_) {
      const std::size_t at = std::size_t{x} * (bitsPerPixel_ / 8);
      const std::uint32_t value = bitsPerPixel_ == 16 ? Little16(stored, at) : Little32(stored, at);
      // Without a mask a colour is 0 and the pixel opaque; the test also keeps empty channels out
      // of Scaled.
      for (std::size_t c = 0; c < 3; ++c) pixel[c] = channels_[c].maximum == 0 ? 0 : Scaled(channels_[c], value);
      pixel[3] = channels_[3].maximum == 0 ? 255 : Scaled(channels_[3], value);
    } else {
      // 24 and 32 bits: blue, green, red (and a byte of no meaning).
      const std::size_t at = std::size_t{x} * (bitsPerPixel_ / 8);
      pixel[0] = stored[at + 2];
      pixel[1] = stored[at + 1];
      pixel[2] = stored[at];
      pixel[3] = 255;
    }
  }
}

void BmpPicture::SendRgba(dotpack::RgbaRowSink& sink) {
  std::vector<std::uint8_t> stored(stride_);
  std::vector<std::uint8_t> rgba(std::size_t{4} * width_);
  for (std::uint32_t y = 0; y < height_; ++y) {
    // The sink gets rows from the top down: with 3 rows stored bottom-up, y = 0, 1, 2 reads file
    // rows 2, 1, 0.
    const std::uint32_t fileRow = topDown_ ? y : height_ - 1 - y;
    if (!source_->Seek(pixelOffset_ + std::uint64_t{fileRow} * stride_)) {
      throw dotpack::PictureFailure("this input cannot go back to read the rows of this BMP file");
    }
    if (source_->Read(stored) != stored.size()) EndsEarly("before its last row");
    ConvertRow(stored, rgba);
    sink.Row(rgba);
  }
}

}  // namespace formats
