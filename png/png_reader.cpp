#include "png/png_reader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <optional>
#include <vector>

#include "base/uninitialised_buffer.h"
#include "png/image_data_decoder.h"
#include "png/pixels/bit_row_placer.h"
#include "png/pixels/row_reducer.h"
#include "png/stream/buffered_input.h"
#include "png/stream/chunk_types.h"
#include "png/stream/crc32.h"
#include "png/stream/fault.h"
#include "png/stream/gamma.h"
#include "png/stream/idat_stream.h"
#include "png/stream/image_header.h"

namespace dotsmith::png {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature{137, 80, 78, 71, 13, 10, 26, 10};
constexpr std::uint32_t kMaxSide = 65535;
// Nothing the reader looks at in a chunk lies beyond this (a full palette).
constexpr std::size_t kKeptBytes = 768;

bool IsCritical(std::uint32_t type) {
  const auto first = static_cast<std::uint8_t>(type >> 24);
  return first != 0 && (first & 0x20U) == 0;
}

bool IsHandledCritical(std::uint32_t type) {
  return type == kIHDR || type == kPLTE || type == kIDAT || type == kIEND;
}

// A sink that only lets the image data be read to where its rows end: the
// failures an interlaced image's data holds come before any RGBA row.
class RowsPassedOver final : public UnfilteredRowSink {
public:
  void Row(const Pass& /*pass*/, std::uint32_t /*rowInPass*/, std::span<const std::uint8_t> /*row*/) override {}
  [[nodiscard]] bool CanStartAgain() const override { return true; }
};

// What the pixels of `type` take from the chunks that may follow the image data.
bool LateChunksChangeColours(ColourType type, const ImageColours& decoded, const ImageColours& final) {
  switch (type) {
    case ColourType::Indexed:
      return decoded.paletteRgb != final.paletteRgb || decoded.paletteAlpha != final.paletteAlpha;
    case ColourType::Grey:
    case ColourType::Truecolour:
      return decoded.transparentSamples != final.transparentSamples;
    case ColourType::GreyAlpha:
    case ColourType::TruecolourAlpha:
      break;
  }
  return false;
}

}  // namespace

class PngReader::Reader {
public:
  // `allocateAtHeader`: the bit image is had when IHDR is read (ReadPng);
  // else there it is only asked whether it could be.
  Reader(ByteSource& source, MemoryCheck canObtain, std::size_t stride, bool allocateAtHeader)
      : source_(source), input_(source), canObtain_(canObtain), stride_(stride), allocateAtHeader_(allocateAtHeader) {
    std::array<std::uint8_t, 8> signature{};
    if (input_.Read(signature) != signature.size() || signature != kSignature) {
      Fail(FaultKind::InvalidFileHeader);
    }
    const std::optional<std::uint32_t> firstLength = ReadUpToImageData(true);
    if (!firstLength) Fail(FaultKind::NoImageData);
    firstLength_ = *firstLength;
  }

  [[nodiscard]] const ImageHeader& Header() const noexcept { return *header_; }

  DecodedPng ReadBits() {
    if (!allocateAtHeader_ && !image_.Allocate(header_->width, header_->height)) {
      Fail(FaultKind::PixelStoreOutOfMemory);
    }
    BeginImageData();
    DecodeBitsFromHere();
    ReadToEnd();
    if (static_cast<ColourType>(header_->colourType) == ColourType::Indexed && palette_ != decodedPalette_) {
      DecodeWithLatePalette();
    }
    return {std::move(image_), {start_, colours_}};
  }

  bool ReadRgba(RgbaRowSink& sink) {
    BeginImageData();
    if (header_->interlaced) {
      // Its rows come pass by pass: they are gathered from the file once it has been read.
      RowsPassedOver passedOver;
      DecodeFromHere(passedOver);
      ReadToEnd();
      return ReplayRgbaRows(source_, {start_, colours_}, sink, kRgbaBandBytes, stride_);
    }
    const ImageColours decodedWith = colours_;
    {
      PlainRgbaRows rows(decodedWith, sink);
      DecodeFromHere(rows);
    }
    ReadToEnd();
    const auto type = static_cast<ColourType>(header_->colourType);
    if (LateChunksChangeColours(type, decodedWith, colours_) && sink.CanStartAgain() && input_.Seek(start_.offset)) {
      sink.StartAgain();
      PlainRgbaRows rows(colours_, sink);
      DecodeFromHere(rows);
    }
    return true;
  }

private:
  // Reads chunks until an IDAT chunk whose data is to be decoded (its length
  // and type read: its length is returned), or through IEND (none).
  std::optional<std::uint32_t> ReadUpToImageData(bool first) {
    for (;; first = false) {
      std::array<std::uint8_t, 8> head{};
      if (input_.Read(head) != head.size()) Fail(FaultKind::UnexpectedEnd);
      const std::uint32_t length = BigEndian32(head.data());
      const std::uint32_t type = BigEndian32(head.data() + 4);
      if (first && type != kIHDR) Fail(FaultKind::IhdrNotFirst);

      // cHRM is passed over unread, its check value untested: files with a
      // damaged one have always converted and must go on doing so. Image data
      // after the rows are complete is passed over too: nothing there matters.
      if (type == kcHRM || (type == kIDAT && decoded_)) {
        input_.Skip(std::uint64_t{length} + 4);
        continue;
      }
      if (IsCritical(type) && !IsHandledCritical(type)) {
        Fail(FaultKind::UnknownCriticalChunk);
      }
      if (type == kIDAT) return length;
      ReadChunk(type, length);
      if (type == kIEND) return std::nullopt;
    }
  }

  // The chunks after the image data, through IEND.
  void ReadToEnd() {
    decoded_ = true;
    (void)ReadUpToImageData(false);
  }

  // Reads a whole chunk and tests its check value, keeping its first bytes.
  void ReadChunk(std::uint32_t type, std::uint32_t length) {
    // The chunk's data must be obtainable as one block (with one spare byte),
    // even though it is streamed and only its first bytes are kept.
    if (!canObtain_(std::uint64_t{length} + 1)) Fail(FaultKind::OutOfMemory);
    std::uint32_t crc = UpdateCrc32(0, TypeBytes(type));
    kept_.resize(std::min<std::size_t>(length, kKeptBytes));
    bool complete = input_.Read(kept_) == kept_.size();
    crc = UpdateCrc32(crc, kept_);
    std::uint64_t rest = length - kept_.size();
    while (complete && rest > 0) {
      const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(rest, scratch_.size()));
      const std::size_t got = input_.Read(scratch_.span().first(step));
      crc = UpdateCrc32(crc, scratch_.span().first(got));
      complete = got == step;
      rest -= got;
    }
    std::array<std::uint8_t, 4> stored{};
    if (!complete || input_.Read(stored) != stored.size() || BigEndian32(stored.data()) != crc) {
      Fail(FaultKind::InvalidCrc);
    }
    if (type == kIHDR)
      ReadHeader(length);
    else if (type == kPLTE)
      ReadPalette(length);
    else if (type == ktRNS)
      ReadTransparency(length);
    else if (type == kgAMA)
      ReadGamma(length);
  }

  void ReadHeader(std::uint32_t length) {
    if (length < 13) Fail(FaultKind::InvalidIhdr);
    ImageHeader header;
    header.width = BigEndian32(kept_.data());
    header.height = BigEndian32(kept_.data() + 4);
    header.bitDepth = kept_[8];
    header.colourType = kept_[9];
    const std::uint8_t compression = kept_[10];
    // kept_[11], the filter method, is never read: files with any value there
    // have always loaded, and still do.
    const std::uint8_t interlace = kept_[12];
    if (header.width > kMaxSide || header.height > kMaxSide) Fail(FaultKind::SizeExceeds);
    if (compression != 0) Fail(FaultKind::UnknownCompression);
    if (interlace > 1) Fail(FaultKind::UnknownInterlace);
    if (!IsDecodable(header.colourType, header.bitDepth)) Fail(FaultKind::InvalidIhdr);
    header.interlaced = interlace == 1;
    if (header_) return;  // a repeated header is tested like the first but changes nothing
    if (allocateAtHeader_ ? !image_.Allocate(header.width, header.height)
                          : !canObtain_((std::uint64_t{header.width} + 7) / 8 * header.height)) {
      Fail(FaultKind::PixelStoreOutOfMemory);
    }
    header_ = header;
  }

  void ReadPalette(std::uint32_t length) {
    if (length % 3 != 0 || length > 768) Fail(FaultKind::InvalidPalette);
    // Palette colours take the gamma table in force now.
    palette_ = FlagsForPalette(kept_, gamma_);
    colours_.paletteRgb = {};
    for (std::size_t i = 0; i < kept_.size(); ++i) colours_.paletteRgb[i] = gamma_[kept_[i]];
  }

  // Transparency changes no bit; it is kept for the colours read once more.
  void ReadTransparency(std::uint32_t length) {
    if (length > 256) Fail(FaultKind::InvalidPalette);
    colours_.paletteAlpha = ImageColours::FullyOpaque();
    colours_.transparentSamples.reset();
    const auto sample = [this](std::size_t i) {
      return static_cast<std::uint16_t>((unsigned{kept_[2 * i]} << 8) | kept_[2 * i + 1]);
    };
    switch (static_cast<ColourType>(header_->colourType)) {
      case ColourType::Indexed:
        std::copy(kept_.begin(), kept_.end(), colours_.paletteAlpha.begin());
        break;
      case ColourType::Grey:
        if (kept_.size() >= 2) colours_.transparentSamples = {sample(0), 0, 0};
        break;
      case ColourType::Truecolour:
        if (kept_.size() >= 6) colours_.transparentSamples = {sample(0), sample(1), sample(2)};
        break;
      case ColourType::GreyAlpha:
      case ColourType::TruecolourAlpha:
        break;  // their alpha channel decides
    }
  }

  void ReadGamma(std::uint32_t length) {
    // A gAMA chunk of the wrong length counts as g = 1 rather than failing:
    // such files have always loaded, nearly black, and still do.
    const std::uint32_t gamma = length == 4 ? BigEndian32(kept_.data()) : 1;
    if (gamma != 0) gamma_ = GammaTable::ForGamma(gamma);
  }

  // The first IDAT chunk's length and type have just been read.
  void BeginImageData() {
    start_ = {input_.Position(), firstLength_};
    // Grey and truecolour samples take the gamma table in force now.
    colours_.header = *header_;
    colours_.samples = gamma_;
    decodedPalette_ = palette_;
  }

  // The pixels take the palette that the whole file leaves, also one read
  // after the image data: that case alone decodes the data a second time.
  // A source that cannot go back (a pipe) keeps the palette of the first decoding.
  void DecodeWithLatePalette() {
    if (!input_.Seek(start_.offset)) return;
    if (header_->interlaced) {
      // Passes only set bits.
      for (std::uint32_t y = 0; y < image_.Height(); ++y) {
        const auto row = image_.Row(y);
        std::fill(row.begin(), row.end(), std::uint8_t{0});
      }
    }
    DecodeBitsFromHere();
  }

  // Decodes the image data that begins at the input's position into the bit
  // image, with the sample gamma of the first IDAT and the palette in force now.
  void DecodeBitsFromHere() {
    const RowReducer reducer(*header_, colours_.samples, palette_);
    BitRowPlacer placer(reducer, image_);
    DecodeFromHere(placer);
  }

  void DecodeFromHere(UnfilteredRowSink& sink) {
    IdatStream stream(input_, start_.firstLength);
    DecodeImageData(stream, *header_, stride_, sink);
  }

  ByteSource& source_;
  BufferedInput input_;
  MemoryCheck canObtain_;
  std::size_t stride_;
  bool allocateAtHeader_;
  std::uint32_t firstLength_ = 0;
  std::vector<std::uint8_t> kept_;
  // Only chunks longer than their kept bytes use it: small files never touch its pages.
  UninitialisedBuffer<std::uint8_t> scratch_{16384};
  std::optional<ImageHeader> header_;
  GammaTable gamma_;
  PaletteFlags palette_{};
  PaletteFlags decodedPalette_{};  // the palette the image data was decoded with
  ImageDataStart start_;
  ImageColours colours_;
  BitImage image_;
  bool decoded_ = false;
};

BitImage ReadPng(ByteSource& source, MemoryCheck canObtain, std::size_t stride) {
  return PngReader::Reader(source, canObtain, stride, true).ReadBits().bits;
}

DecodedPng ReadPngWithReplay(ByteSource& source, MemoryCheck canObtain, std::size_t stride) {
  return PngReader::Reader(source, canObtain, stride, true).ReadBits();
}

PngReader::PngReader(ByteSource& source, MemoryCheck canObtain, std::size_t stride)
    : reader_(std::make_unique<Reader>(source, canObtain, stride, false)) {}

PngReader::~PngReader() = default;

const ImageHeader& PngReader::Header() const noexcept {
  return reader_->Header();
}

BitImage PngReader::ReadBits() {
  return reader_->ReadBits().bits;
}

bool PngReader::ReadRgba(RgbaRowSink& sink) {
  return reader_->ReadRgba(sink);
}

}  // namespace dotsmith::png
