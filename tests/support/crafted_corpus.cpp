#include "tests/support/crafted_corpus.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace testing_support {
namespace {

struct Format {
  std::uint8_t colourType;
  std::uint8_t depth;
};

// Every valid colour type and depth; 8-bit grey and palette twice, so that
// they meet every image size.
constexpr std::array<Format, 18> kFormats{{{0, 1},
                                           {0, 2},
                                           {0, 4},
                                           {0, 8},
                                           {0, 16},
                                           {2, 8},
                                           {2, 16},
                                           {3, 1},
                                           {3, 2},
                                           {3, 4},
                                           {3, 8},
                                           {3, 16},
                                           {4, 8},
                                           {4, 16},
                                           {6, 8},
                                           {6, 16},
                                           {0, 8},
                                           {3, 8}}};

// One way of wrapping the image data in chunks.
struct Variant {
  const char* name;
  std::uint32_t gamma;    // 0: no gAMA chunk
  std::size_t pieceSize;  // IDAT size
  bool transparency;      // tRNS and an ancillary text chunk
};

constexpr std::array<Variant, 4> kVariants{{{"plain", 0, SIZE_MAX, false},
                                            {"gamma45455_split", 45455, 17, false},
                                            {"gamma20000_trns", 20000, 64, true},
                                            {"gamma300000_split1", 300000, 1, true}}};

// Deterministic pseudo-random numbers, so every run builds the same files.
class Lcg {
public:
  explicit Lcg(std::uint32_t seed) : state_(seed) {}
  std::uint32_t Next() {
    state_ = state_ * 1664525U + 1013904223U;
    return state_ >> 8;
  }

private:
  std::uint32_t state_;
};

// Samples mixing the full range with values near black, where gamma and the
// reduction to 8 bits decide the bit.
SampleImage RandomImage(Format format, std::uint32_t width, std::uint32_t height, Lcg& random) {
  SampleImage image = SampleImage::Filled(width, height, format.depth, format.colourType);
  const std::uint32_t top = format.depth == 16 ? 65535U : (1U << format.depth) - 1;
  for (std::uint32_t& sample : image.samples) {
    const std::uint32_t pick = random.Next();
    if (format.colourType == 3)
      sample = pick % (std::min(top, 255U) + 1);
    else if (pick % 3 == 0)
      sample = (pick >> 4) % (top + 1);
    else if (pick % 3 == 1)
      sample = (pick >> 4) % (format.depth == 16 ? 1024 : 4) & top;
    else
      sample = 0;
  }
  if (format.colourType == 3 && format.depth == 16) {
    // 16-bit indices: the high byte picks the entry, the low byte is noise.
    for (std::uint32_t& sample : image.samples) sample = ((sample % 256) << 8) | (random.Next() & 0xFF);
  }
  return image;
}

std::vector<std::array<std::uint8_t, 3>> RandomPalette(std::size_t entries, Lcg& random) {
  std::vector<std::array<std::uint8_t, 3>> palette(entries);
  for (auto& entry : palette) {
    const std::uint32_t pick = random.Next();
    for (std::uint8_t& channel : entry) {
      channel = pick % 4 == 0 ? 0 : static_cast<std::uint8_t>(pick % 4 == 1 ? random.Next() % 3 : random.Next());
    }
  }
  return palette;
}

Bytes Build(Format format, const Variant& variant, bool interlaced, std::uint32_t width, std::uint32_t height,
            Lcg& random) {
  const SampleImage image = RandomImage(format, width, height, random);
  PngBuilder builder;
  builder.Header(width, height, format.depth, format.colourType, interlaced ? 1 : 0);
  if (variant.gamma != 0) builder.Gamma(variant.gamma);
  if (format.colourType == 3) {
    const std::size_t entries = format.depth >= 8 ? 256 : std::size_t{1} << format.depth;
    builder.Palette(RandomPalette(entries, random));
  }
  if (variant.transparency) {
    if (format.colourType == 3)
      builder.Chunk("tRNS", {0, 128, 255});
    else if (format.colourType == 0)
      builder.Chunk("tRNS", {0, 0});
    else if (format.colourType == 2)
      builder.Chunk("tRNS", {0, 0, 0, 0, 0, 0});
    builder.Chunk("tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'x'});
  }
  builder.ImageData(Compress(Scanlines(image, interlaced, CyclingFilters())), variant.pieceSize);
  builder.End();
  return builder.Data();
}

// Mostly black with a few scattered samples, so that a large image still
// compresses to a few kilobytes.
SampleImage SparseImage(Format format, std::uint32_t width, std::uint32_t height, Lcg& random) {
  SampleImage image = SampleImage::Filled(width, height, format.depth, format.colourType);
  const std::uint32_t top = format.depth == 16 ? 65535U : (1U << format.depth) - 1;
  for (std::uint32_t& sample : image.samples) {
    if (random.Next() % 256 == 0) sample = random.Next() % (top + 1);
  }
  return image;
}

}  // namespace

std::vector<CraftedFile> CraftedCorpus() {
  std::vector<CraftedFile> files;
  Lcg random(20240601);
  // Sizes below, at and past a byte, ones that leave interlace passes empty, and
  // one with several rows of every pass.
  constexpr std::array<std::array<std::uint32_t, 2>, 5> kSizes{{{13, 7}, {1, 1}, {8, 9}, {3, 2}, {40, 33}}};
  for (std::size_t f = 0; f < kFormats.size(); ++f) {
    const Format format = kFormats[f];
    for (std::size_t v = 0; v < kVariants.size(); ++v) {
      for (const bool interlaced : {false, true}) {
        const auto size = kSizes[(f + v) % kSizes.size()];
        files.push_back({"ct" + std::to_string(format.colourType) + "_d" + std::to_string(format.depth) + "_" +
                             kVariants[v].name + (interlaced ? "_adam7" : "") + "_" + std::to_string(size[0]) + "x" +
                             std::to_string(size[1]) + "_" + std::to_string(f),
                         Build(format, kVariants[v], interlaced, size[0], size[1], random)});
      }
    }
  }
  // Scanlines far longer than the decoder's window, with rows that do not
  // divide it, so that rows straddle its refills.
  for (const bool interlaced : {false, true}) {
    const Format format = interlaced ? Format{0, 8} : Format{2, 16};
    const std::uint32_t width = interlaced ? 1501 : 1001;
    const std::uint32_t height = interlaced ? 401 : 201;
    const SampleImage image = SparseImage(format, width, height, random);
    PngBuilder builder;
    builder.Header(width, height, format.depth, format.colourType, interlaced ? 1 : 0)
        .ImageData(Compress(Scanlines(image, interlaced, CyclingFilters()), 9), 4096)
        .End();
    files.push_back({std::string("sparse_ct") + std::to_string(format.colourType) + "_d" +
                         std::to_string(format.depth) + (interlaced ? "_adam7_" : "_") + std::to_string(width) + "x" +
                         std::to_string(height),
                     builder.Data()});
  }
  return files;
}

}  // namespace testing_support
