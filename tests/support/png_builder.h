// Builds PNG files for tests: chunks with their check values, image data
// from samples with any filters, interlacing and IDAT split, and deliberate
// faults where a test asks for them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

// An image as samples: width x height pixels, `channels` samples each
// (grey 1, grey+alpha 2, truecolour 3, truecolour+alpha 4, index 1), row-major.
struct SampleImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t bitDepth = 8;
  std::uint8_t colourType = 0;
  std::vector<std::uint32_t> samples;

  static unsigned ChannelsOf(std::uint8_t colourType);
  // An image whose every sample is `value`.
  static SampleImage Filled(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth, std::uint8_t colourType,
                            std::uint32_t value = 0);
  std::uint32_t& At(std::uint32_t x, std::uint32_t y, unsigned channel = 0);
};

// Chooses the filter type of row `row` of pass `pass`.
using FilterChoice = std::function<std::uint8_t(unsigned pass, std::uint32_t row)>;
FilterChoice AllFilters(std::uint8_t type);
FilterChoice CyclingFilters();  // 0, 1, 2, 3, 4, 0, ... over the rows

// The filtered scanlines of the image (filter byte first), all passes in order.
Bytes Scanlines(const SampleImage& image, bool interlaced, const FilterChoice& filters);

// A zlib stream of `data`.
Bytes Compress(const Bytes& data, int level = 6);

// A zlib stream of `data` with deflate's settings spelt out: the window is
// written into the stream's header, and a preset dictionary is announced there.
Bytes Compress(const Bytes& data, int level, int strategy, int windowBits, const Bytes& dictionary = {});
// As Compress, with a flush of the kind `flush` (Z_BLOCK, Z_FULL_FLUSH, ...)
// after every `every` bytes of `data`: a stream of many blocks.
Bytes CompressInBlocks(const Bytes& data, int level, int strategy, int windowBits, int flush, std::size_t every);

Bytes BigEndian32(std::uint32_t value);

class PngBuilder {
public:
  PngBuilder();  // starts with the signature

  // Appends a chunk with a correct check value, or with `crc` when given.
  PngBuilder& Chunk(std::string_view type, const Bytes& data);
  PngBuilder& ChunkWithCrc(std::string_view type, const Bytes& data, std::uint32_t crc);
  // Appends raw bytes (truncated chunks, trailing garbage).
  PngBuilder& Raw(const Bytes& bytes);

  PngBuilder& Header(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth, std::uint8_t colourType,
                     std::uint8_t interlace = 0, std::uint8_t compression = 0);
  PngBuilder& Palette(const std::vector<std::array<std::uint8_t, 3>>& entries);
  PngBuilder& Gamma(std::uint32_t gamma);
  // The compressed data as IDAT chunks of at most `pieceSize` bytes each.
  PngBuilder& ImageData(const Bytes& compressed, std::size_t pieceSize = SIZE_MAX);
  PngBuilder& End();

  // Header, image data and end for a whole image.
  static Bytes Encode(const SampleImage& image, bool interlaced = false,
                      const FilterChoice& filters = CyclingFilters());

  [[nodiscard]] const Bytes& Data() const { return bytes_; }

private:
  Bytes bytes_;
};

std::uint32_t Crc32(std::string_view type, const Bytes& data);

}  // namespace testing_support
