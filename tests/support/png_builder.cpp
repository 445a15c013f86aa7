/*
 * Turns samples into a PNG file in stages: rows are packed to the file's bit depth, filtered
 * against the unfiltered row above, joined over the passes, compressed by zlib and wrapped in
 * chunks. Encode runs the whole path; tests can also call the stages one by one and put altered
 * bytes between them. The builder appends to one buffer in call order and checks neither the order
 * nor the values, so malformed files can be written as easily as valid ones.
 */
#include "tests/support/png_builder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <stdexcept>

namespace testing_support {
namespace {

// One interlace pass: its first column and row, and the distance to the next of each.
struct PassStep {
  std::uint32_t x0, dx, y0, dy;
};
// The seven passes of PNG's Adam7 interlacing, in file order. Together they visit each pixel once.
constexpr std::array<PassStep, 7> kAdam7{
    {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4}, {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}}};

// The samples of pixels x0, x0 + dx, ... of row y, packed as the file stores them.
Bytes PackRow(const SampleImage& image, std::uint32_t y, std::uint32_t x0, std::uint32_t dx) {
  const unsigned channels = SampleImage::ChannelsOf(image.colourType);
  Bytes row;
  unsigned accumulator = 0;
  unsigned bits = 0;
  for (std::uint32_t x = x0; x < image.width; x += dx) {
    for (unsigned c = 0; c < channels; ++c) {
      // Samples are interleaved by pixel, so the channel is the innermost index.
      const std::uint32_t sample = image.samples[(std::size_t{y} * image.width + x) * channels + c];
      if (image.bitDepth == 16) {
        row.push_back(static_cast<std::uint8_t>(sample >> 8));
        row.push_back(static_cast<std::uint8_t>(sample));
      } else if (image.bitDepth == 8) {
        row.push_back(static_cast<std::uint8_t>(sample));
      } else {
        // Earlier samples end up in the higher bits. A sample must fit the bit depth, or its extra
        // bits overwrite those of its neighbours.
        accumulator = (accumulator << image.bitDepth) | sample;
        bits += image.bitDepth;
        // Depths 1, 2 and 4 divide eight, so the count meets 8 exactly and no sample straddles two
        // bytes.
        if (bits == 8) {
          row.push_back(static_cast<std::uint8_t>(accumulator));
          accumulator = 0;
          bits = 0;
        }
      }
    }
  }
  // Pads the last byte with zero bits at the low end. Three 2-bit samples 1, 2, 3 give 27 in six
  // bits, stored as 27 << 2 = 108.
  if (bits > 0) row.push_back(static_cast<std::uint8_t>(accumulator << (8 - bits)));
  return row;
}

// Picks the neighbour closest to a + b - c, ties going to a, then b. With a = 10, b = 20, c = 12
// the estimate is 18, the distances are 8, 2 and 6, and the result is 20. The order of the ties is
// part of the PNG format, so a decoder depends on it.
std::uint8_t PaethPredictor(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Applies filter `type` to `row` given the unfiltered row above.
Bytes FilterRow(std::uint8_t type, const Bytes& row, const Bytes& prior, std::size_t pixelBytes) {
  Bytes out{type};
  for (std::size_t i = 0; i < row.size(); ++i) {
    // Neighbours left of the row or above the first row count as zero. All three come from
    // unfiltered bytes, which is what a decoder has restored by the time it needs them.
    const int a = i >= pixelBytes ? row[i - pixelBytes] : 0;
    const int b = prior.empty() ? 0 : prior[i];
    const int c = i >= pixelBytes && !prior.empty() ? prior[i - pixelBytes] : 0;
    int predicted = 0;
    switch (type) {
      case 1:
        predicted = a;
        break;
      case 2:
        predicted = b;
        break;
      case 3:
        predicted = (a + b) / 2;
        break;
      case 4:
        predicted = PaethPredictor(a, b, c);
        break;
      default:
        predicted = 0;
        break;  // none, and types above 4 stored as they are
    }
    // The difference wraps modulo 256: 5 - 250 is stored as 11, and adding 250 again gives back 5.
    out.push_back(static_cast<std::uint8_t>(row[i] - predicted));
  }
  return out;
}

}  // namespace

unsigned SampleImage::ChannelsOf(std::uint8_t colourType) {
  switch (colourType) {
    case 2:
      return 3;
    case 4:
      return 2;
    case 6:
      return 4;
    default:
      return 1;
  }
}

SampleImage SampleImage::Filled(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth,
                                std::uint8_t colourType, std::uint32_t value) {
  SampleImage image{width, height, bitDepth, colourType, {}};
  image.samples.assign(std::size_t{width} * height * ChannelsOf(colourType), value);
  return image;
}

std::uint32_t& SampleImage::At(std::uint32_t x, std::uint32_t y, unsigned channel) {
  // at() throws when the final index is past the samples, but x and channel are not checked on
  // their own: an x beyond the width can land in a later row.
  return samples.at((std::size_t{y} * width + x) * ChannelsOf(colourType) + channel);
}

FilterChoice AllFilters(std::uint8_t type) {
  return [type](unsigned, std::uint32_t) { return type; };
}

FilterChoice CyclingFilters() {
  return [](unsigned, std::uint32_t row) { return static_cast<std::uint8_t>(row % 5); };
}

Bytes Scanlines(const SampleImage& image, bool interlaced, const FilterChoice& filters) {
  const std::size_t bitsPerPixel = std::size_t{SampleImage::ChannelsOf(image.colourType)} * image.bitDepth;
  // Filters look back a whole pixel in bytes, and at least one byte: 16-bit truecolour gives 48 /
  // 8 = 6, 1-bit grey gives 1.
  const std::size_t pixelBytes = bitsPerPixel >= 8 ? bitsPerPixel / 8 : 1;
  const std::array<PassStep, 1> plain{{{0, 1, 0, 1}}};
  const std::span<const PassStep> steps =
      interlaced ? std::span<const PassStep>(kAdam7) : std::span<const PassStep>(plain);
  Bytes out;
  for (unsigned pass = 0; pass < steps.size(); ++pass) {
    const PassStep step = steps[pass];
    // An image 4 pixels wide has no column in the second pass, which starts at x = 4. Without the
    // skip its rows would still each add a filter byte. A pass that starts below the image needs
    // no test, as its row loop never runs.
    if (step.x0 >= image.width && interlaced) continue;  // an empty pass has no rows
    // Starts empty for each pass, because the first row of a pass has no row above it.
    Bytes prior;
    std::uint32_t rowIndex = 0;
    for (std::uint32_t y = step.y0; y < image.height; y += step.dy, ++rowIndex) {
      const Bytes row = PackRow(image, y, step.x0, step.dx);
      const Bytes filtered = FilterRow(filters(pass, rowIndex), row, prior, pixelBytes);
      out.insert(out.end(), filtered.begin(), filtered.end());
      // Keeps the row as it was before filtering, for the next row's prediction.
      prior = row;
    }
  }
  return out;
}

Bytes Compress(const Bytes& data, int level) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  // The size goes in as the buffer's capacity and comes back as the length written, hence the
  // resize below.
  Bytes out(size);
  if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level) != Z_OK) {
    throw std::runtime_error("compress2 failed");
  }
  out.resize(size);
  return out;
}

Bytes Compress(const Bytes& data, int level, int strategy, int windowBits, const Bytes& dictionary) {
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, windowBits, 8, strategy) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  // The dictionary has to be set after initialisation and before the first deflate call, so that
  // the zlib header can announce it.
  if (!dictionary.empty()) {
    deflateSetDictionary(&stream, dictionary.data(), static_cast<uInt>(dictionary.size()));
  }
  Bytes out(deflateBound(&stream, static_cast<uLong>(data.size())));
  Bytes input = data;  // zlib's interface takes the input as writable
  stream.next_in = input.data();
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  // The buffer holds deflateBound bytes, so one call with Z_FINISH can take all the input and end
  // the stream.
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  // Freed before the result is tested, so the throw below leaks nothing.
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}

Bytes CompressInBlocks(const Bytes& data, int level, int strategy, int windowBits, int flush, std::size_t every) {
  // `every` must not be zero: it divides the size and advances the loop. Empty data never enters
  // the loop, so the stream is not finished and the function throws.
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, windowBits, 8, strategy) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  // Each flush may add an empty stored block and the end of a block.
  Bytes out(deflateBound(&stream, static_cast<uLong>(data.size())) + data.size() / every * 16 + 64);
  Bytes input = data;  // zlib's interface takes the input as writable
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  int result = Z_OK;
  for (std::size_t at = 0; at < input.size(); at += every) {
    stream.next_in = input.data() + at;
    stream.avail_in = static_cast<uInt>(std::min(every, input.size() - at));
    // The last slice finishes the stream instead of flushing. Ten bytes with `every` = 4 give
    // slices of 4, 4 and 2, with flushes after the first two.
    result = deflate(&stream, at + every < input.size() ? flush : Z_FINISH);
  }
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}

Bytes BigEndian32(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
          static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

std::uint32_t Crc32(std::string_view type, const Bytes& data) {
  // The check value covers the type and the data but not the length field.
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), static_cast<uInt>(type.size()));
  // zlib answers 0 for a null buffer, so an empty chunk must not pass one.
  if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  return static_cast<std::uint32_t>(crc);
}

PngBuilder::PngBuilder() : bytes_{137, 80, 78, 71, 13, 10, 26, 10} {}

PngBuilder& PngBuilder::ChunkWithCrc(std::string_view type, const testing_support::Bytes& data, std::uint32_t crc) {
  // The length counts the data alone, without type or check value.
  Raw(BigEndian32(static_cast<std::uint32_t>(data.size())));
  bytes_.insert(bytes_.end(), type.begin(), type.end());
  Raw(data);
  return Raw(BigEndian32(crc));
}

PngBuilder& PngBuilder::Chunk(std::string_view type, const testing_support::Bytes& data) {
  return ChunkWithCrc(type, data, Crc32(type, data));
}

PngBuilder& PngBuilder::Raw(const testing_support::Bytes& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

PngBuilder& PngBuilder::Header(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth,
                               std::uint8_t colourType, std::uint8_t interlace, std::uint8_t compression) {
  testing_support::Bytes data = BigEndian32(width);
  const testing_support::Bytes h = BigEndian32(height);
  data.insert(data.end(), h.begin(), h.end());
  // The file's order differs from the parameters': compression comes before interlace, with the
  // filter method, fixed at 0, between them. With the two sizes this makes the 13 bytes of an
  // IHDR.
  data.insert(data.end(), {bitDepth, colourType, compression, 0, interlace});
  return Chunk("IHDR", data);
}

PngBuilder& PngBuilder::Palette(const std::vector<std::array<std::uint8_t, 3>>& entries) {
  testing_support::Bytes data;
  for (const auto& entry : entries) data.insert(data.end(), entry.begin(), entry.end());
  return Chunk("PLTE", data);
}

PngBuilder& PngBuilder::Gamma(std::uint32_t gamma) {
  return Chunk("gAMA", BigEndian32(gamma));
}

PngBuilder& PngBuilder::ImageData(const testing_support::Bytes& compressed, std::size_t pieceSize) {
  // A piece size of zero would never advance. Ten bytes in pieces of 4 become chunks of 4, 4 and
  // 2; the default size puts everything into one.
  for (std::size_t offset = 0; offset < compressed.size(); offset += pieceSize) {
    const std::size_t count = std::min(pieceSize, compressed.size() - offset);
    Chunk("IDAT", testing_support::Bytes(compressed.begin() + static_cast<std::ptrdiff_t>(offset),
                                         compressed.begin() + static_cast<std::ptrdiff_t>(offset + count)));
  }
  // The loop writes nothing for empty data, so one empty chunk is added to keep an IDAT in the
  // file.
  if (compressed.empty()) Chunk("IDAT", {});
  return *this;
}

PngBuilder& PngBuilder::End() {
  return Chunk("IEND", {});
}

Bytes PngBuilder::Encode(const SampleImage& image, bool interlaced, const FilterChoice& filters) {
  PngBuilder builder;
  builder.Header(image.width, image.height, image.bitDepth, image.colourType, interlaced ? 1 : 0)
      .ImageData(Compress(Scanlines(image, interlaced, filters)))
      .End();
  return builder.Data();
}

}  // namespace testing_support
