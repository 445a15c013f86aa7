// The reader against libpng on the crafted corpus: libpng decodes the raw
// samples (packed depths unpacked, indices kept, no gamma), the colour rules
// are applied to them here, and the bits must equal the reader's.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstring>
#include <optional>

#include "tests/support/crafted_corpus.h"
#include "tests/support/decoding.h"

namespace {

using testing_support::Bytes;

struct RawImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int depth = 0;
  int colourType = 0;
  int channels = 0;
  std::vector<std::vector<std::uint8_t>> rows;  // one byte per sample, two at 16 bits
  std::vector<png_bytep> rowPointers;           // into rows, for libpng to fill
  std::vector<png_color> palette;
  std::optional<std::uint32_t> gamma;  // the gAMA value, as stored
};

struct MemoryReader {
  const Bytes* file;
  std::size_t position;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (count > reader->file->size() - reader->position) png_error(png, "read past the end");
  std::memcpy(out, reader->file->data() + reader->position, count);
  reader->position += count;
}

// Decodes with libpng. A libpng error jumps back to the setjmp point; the
// vectors it skips over belong to `image`, so nothing with a destructor
// lives in this frame.
bool DecodeWithLibpng(const Bytes& file, RawImage& image) {
  // Warnings (a tRNS longer than a small palette) change nothing decoded.
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, [](png_structp, png_const_charp) {});
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  MemoryReader reader{&file, 0};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &reader, ReadFromMemory);
  png_read_info(png, info);
  // The depth as stored: unpacking below 8 bits changes what libpng answers.
  image.depth = png_get_bit_depth(png, info);
  png_set_packing(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  image.width = png_get_image_width(png, info);
  image.height = png_get_image_height(png, info);
  image.colourType = png_get_color_type(png, info);
  image.channels = png_get_channels(png, info);
  const png_size_t rowBytes = png_get_rowbytes(png, info);
  image.rows.assign(image.height, std::vector<std::uint8_t>(rowBytes));
  for (auto& row : image.rows) image.rowPointers.push_back(row.data());
  png_read_image(png, image.rowPointers.data());
  png_read_end(png, nullptr);
  png_colorp entries = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &entries, &count) != 0) image.palette.assign(entries, entries + count);
  png_fixed_point gamma = 0;
  if (png_get_gAMA_fixed(png, info, &gamma) != 0) image.gamma = static_cast<std::uint32_t>(gamma);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// The bits the colour rules give for libpng's samples.
std::string ExpectedBits(const RawImage& image) {
  std::array<std::uint8_t, 256> table{};
  for (unsigned v = 0; v < 256; ++v) {
    table[v] = static_cast<std::uint8_t>(
        image.gamma ? std::lround(255.0 * std::pow(v / 255.0, 100000.0 / (2.2 * *image.gamma))) : v);
  }
  const int sampleBytes = image.depth == 16 ? 2 : 1;
  const int colourChannels = image.colourType == PNG_COLOR_TYPE_RGB || image.colourType == PNG_COLOR_TYPE_RGBA ? 3 : 1;
  std::string bits;
  for (const auto& row : image.rows) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const std::size_t pixel = std::size_t{x} * static_cast<std::size_t>(image.channels * sampleBytes);
      bool set = false;
      if (image.colourType == PNG_COLOR_TYPE_PALETTE) {
        const png_color entry = image.palette.at(row[pixel]);
        set = table[entry.red] != 0 || table[entry.green] != 0 || table[entry.blue] != 0;
      } else {
        for (int c = 0; c < colourChannels; ++c) {
          unsigned value = row[pixel + static_cast<std::size_t>(c * sampleBytes)];  // the high byte at 16 bits
          if (image.depth < 8) value = value * 255 / ((1U << image.depth) - 1);
          set = set || table[value] != 0;
        }
      }
      bits += set ? '1' : '0';
    }
    bits += '\n';
  }
  return bits;
}

TEST(LibpngDifferential, CraftedCorpusGivesTheSameBits) {
  std::size_t compared = 0;
  std::size_t rejected = 0;
  for (const auto& file : testing_support::CraftedCorpus()) {
    RawImage image;
    if (!DecodeWithLibpng(file.bytes, image)) {
      ++rejected;
      continue;
    }
    ++compared;
    EXPECT_EQ(testing_support::BitsOf(testing_support::Decode(file.bytes)), ExpectedBits(image)) << file.name;
  }
  // libpng refuses only the 16-bit palette files, which the reader decodes.
  std::cout << "compared " << compared << " files, " << rejected << " rejected by libpng\n";
  EXPECT_EQ(rejected, 8U);
  EXPECT_GT(compared, 100U);
}

}  // namespace
