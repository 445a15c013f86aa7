// Pictures for the decoders' tests, made in code: RGBA pixels, written as
// PAM (for ImageMagick to convert into the other formats) and as BMP files of
// every kind our reader takes; and the formats' decoders run in memory.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/decoded_picture.h"
#include "picture/rows.h"

namespace formats_test {

using Bytes = std::vector<std::uint8_t>;

struct Rgba {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Bytes pixels;  // rows of 4 * width bytes, top first
  [[nodiscard]] const std::uint8_t* At(std::uint32_t x, std::uint32_t y) const {
    return pixels.data() + 4 * (std::size_t{y} * width + x);
  }
  bool operator==(const Rgba&) const = default;
};
// The size and, where they differ, the first pixel that does, for a failing comparison.
void PrintTo(const Rgba& picture, std::ostream* out);
// Equal sizes, and each value at most `tolerance` away.
::testing::AssertionResult Same(const Rgba& decoded, const Rgba& expected, int tolerance = 0);

// Smooth colours with some noise; alpha in four steps where `alpha`, else 255.
Rgba TestPicture(std::uint32_t width, std::uint32_t height, unsigned seed, bool alpha = false);
// Opaque, of `colours` random colours.
Rgba PalettePicture(std::uint32_t width, std::uint32_t height, std::uint32_t colours, unsigned seed);
// Every pixel's RGB set to 0 where its alpha is 0.
Rgba WithoutHiddenColours(Rgba picture);

Bytes Pam(const Rgba& picture);

// A BMP file of `picture`: bits a pixel 1, 4, 8 (a palette of the colours
// it has, which must fit), 16 (5-5-5, or 5-6-5 through masks), 24 or 32 (with
// masks and alpha when `masks`); `infoBytes`: 12, 40, 108 or 124.
struct BmpKind {
  unsigned bitsPerPixel = 24;
  bool topDown = false;
  bool masks = false;
  std::uint32_t infoBytes = 40;
};
Bytes Bmp(const Rgba& picture, const BmpKind& kind);

// The picture as the decoder of its format reads it from `bytes`, with
// `hint` given first; the decoder's PictureFailure passes through.
Rgba Decode(const Bytes& bytes, std::optional<std::pair<std::uint32_t, std::uint32_t>> hint = std::nullopt,
            formats::MemoryCheck canObtain = nullptr);
// Every frame as the decoder of the format's frames reads it, and each frame's
// delay where `delays` is given; PictureFailure passes through.
std::vector<Rgba> DecodeFrames(const Bytes& bytes, std::vector<std::uint32_t>* delays = nullptr,
                               formats::MemoryCheck canObtain = nullptr);
// The message a decoding fails with, or "" when it succeeds.
std::string FailureOf(const Bytes& bytes, formats::MemoryCheck canObtain = nullptr);

// ImageMagick's convert, where installed.
std::optional<std::filesystem::path> FindConvert();
// Runs convert with `arguments` in `directory`; fails the test unless it succeeds.
void Convert(const std::filesystem::path& convert, const std::vector<std::string>& arguments,
             const std::filesystem::path& directory);
// ImageMagick's reading of a file: `source` as convert names it ("x.gif[0]").
Rgba ImageMagickReading(const std::filesystem::path& convert, const std::string& source,
                        const std::filesystem::path& directory);

}  // namespace formats_test
