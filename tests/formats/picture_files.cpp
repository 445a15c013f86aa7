/*
 * Makes pictures for the format tests, writes them as PAM or BMP bytes, and reads files back
 * either through the formats library or through ImageMagick. Both ways of reading end in an Rgba,
 * four bytes a pixel with rows from the top, which Same compares byte by byte. Decoding goes from
 * the first bytes to a kind, from the kind to a decoder, and from there row by row into a
 * Collector. The pictures come from seeded generators, so a failing test fails again with the same
 * pixels.
 */
#include "tests/formats/picture_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <sstream>

#include "formats/decoders.h"
#include "formats/detect.h"
#include "picture/picture_failure.h"
#include "tests/support/run_program.h"

namespace formats_test {
namespace {

// Little-endian, as BMP stores its numbers; bits above the low 16 are dropped.
void Put16(Bytes& bytes, std::uint32_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value));
  bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The low half goes first, so 0x12345678 is stored as 78 56 34 12.
void Put32(Bytes& bytes, std::uint32_t value) {
  Put16(bytes, value & 0xFFFFU);
  Put16(bytes, value >> 16);
}

// A value of 0..255 in a mask of `bits` bits, rounded, and back as the reader scales it.
std::uint32_t ToBits(std::uint8_t value, unsigned bits) {
  // For 5 bits the maximum is 31, and 200 becomes (6200 + 127) / 255 = 24. Adding 127 before the
  // division rounds to the nearest step instead of down.
  const std::uint32_t maximum = (1U << bits) - 1;
  return (value * maximum + 127) / 255;
}

// Appends rows in the order they arrive, so the picture is right only if its source sends them
// from the top down.
class Collector final : public dotpack::RgbaRowSink {
public:
  explicit Collector(Rgba& picture) : picture_(picture) {}
  void Row(std::span<const std::uint8_t> rgba) override {
    EXPECT_EQ(rgba.size(), std::size_t{4} * picture_.width);
    picture_.pixels.insert(picture_.pixels.end(), rgba.begin(), rgba.end());
  }

private:
  // Held by reference: the picture must outlive the collector, and its width must be set before
  // the first row, which is checked against it.
  Rgba& picture_;
};

// Takes the place of the memory check where a caller passes none, and agrees to whatever size is
// asked for.
bool Unlimited(std::uint64_t /*bytes*/) noexcept {
  return true;
}

}  // namespace

// GoogleTest finds this by argument-dependent lookup and prints the size instead of a dump of the
// pixels.
void PrintTo(const Rgba& picture, std::ostream* out) {
  *out << picture.width << " x " << picture.height << " (" << picture.pixels.size() << " bytes)";
}

::testing::AssertionResult Same(const Rgba& decoded, const Rgba& expected, int tolerance) {
  // Sizes come first, because the loop below indexes both pixel arrays with one counter.
  if (decoded.width != expected.width || decoded.height != expected.height ||
      decoded.pixels.size() != expected.pixels.size()) {
    return ::testing::AssertionFailure() << "decoded " << ::testing::PrintToString(decoded) << ", expected "
                                         << ::testing::PrintToString(expected);
  }
  for (std::size_t at = 0; at < decoded.pixels.size(); ++at) {
    // The bytes are promoted to int before the subtraction, so a negative difference does not
    // wrap. The tolerance holds for a single channel, alpha included, not for the pixel's sum.
    if (std::abs(decoded.pixels[at] - expected.pixels[at]) > tolerance) {
      // Byte 30 of a picture 6 wide is in pixel 7, reported as (1, 1). The first pixel that
      // differs ends the comparison.
      const std::size_t pixel = at / 4;
      auto show = [&](const Rgba& p) {
        std::ostringstream text;
        for (std::size_t c = 0; c < 4; ++c) text << (c ? "," : "") << int{p.pixels[4 * pixel + c]};
        return text.str();
      };
      return ::testing::AssertionFailure() << "pixel (" << pixel % decoded.width << ", " << pixel / decoded.width
                                           << "): decoded " << show(decoded) << ", expected " << show(expected);
    }
  }
  return ::testing::AssertionSuccess();
}

// Red rises across, green down and blue along the diagonal, with one noise value of 0 to 23 shared
// by a pixel's three colours. The standard fixes the sequence of minstd_rand, so a seed gives the
// same picture on any platform.
Rgba TestPicture(std::uint32_t width, std::uint32_t height, unsigned seed, bool alpha) {
  std::minstd_rand random(seed);
  Rgba picture{width, height, {}};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const auto noise = static_cast<std::uint32_t>(random() % 24);
      // The larger of width - 1 and 1 keeps a picture one pixel wide from dividing by zero. Sums
      // past 255 wrap: 255 with noise 10 becomes 9.
      picture.pixels.push_back(static_cast<std::uint8_t>((x * 255 / std::max(width - 1, 1U) + noise) % 256));
      picture.pixels.push_back(static_cast<std::uint8_t>((y * 255 / std::max(height - 1, 1U) + noise) % 256));
      picture.pixels.push_back(static_cast<std::uint8_t>(((x + y) * 4 + noise) % 256));
      // Alpha takes the values 0, 85, 170 and 255, changing each 3 pixels across and 2 down; at
      // (4, 5) it is 85 * ((1 + 2) % 4) = 255.
      picture.pixels.push_back(alpha ? static_cast<std::uint8_t>(85 * ((x / 3 + y / 2) % 4)) : std::uint8_t{255});
    }
  }
  return picture;
}

// The picture has at most the given number of colours, since random entries may coincide and some
// may go unused. The number must not be 0, as it is the divisor that picks an entry.
Rgba PalettePicture(std::uint32_t width, std::uint32_t height, std::uint32_t colours, unsigned seed) {
  std::minstd_rand random(seed);
  std::vector<std::array<std::uint8_t, 3>> palette(colours);
  for (auto& colour : palette) {
    for (auto& value : colour) value = static_cast<std::uint8_t>(random() % 256);
  }
  Rgba picture{width, height, {}};
  for (std::uint32_t i = 0; i < width * height; ++i) {
    // Pixel 9 with 5 colours gives 63 / 5 = 12, plus 0 or 1, so entry 2 or 3.
    const auto& colour = palette[(i * 7 / 5 + random() % 2) % colours];
    picture.pixels.insert(picture.pixels.end(), {colour[0], colour[1], colour[2], 255});
  }
  return picture;
}

// Two readers may keep different colours under alpha 0, where nothing shows. Setting those to
// black lets Same compare what is visible; partly transparent pixels stay as they are.
Rgba WithoutHiddenColours(Rgba picture) {
  for (std::size_t at = 0; at < picture.pixels.size(); at += 4) {
    if (picture.pixels[at + 3] == 0) std::fill_n(picture.pixels.begin() + static_cast<std::ptrdiff_t>(at), 3, 0);
  }
  return picture;
}

Bytes Pam(const Rgba& picture) {
  const std::string header = "P7\nWIDTH " + std::to_string(picture.width) + "\nHEIGHT " +
                             std::to_string(picture.height) + "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  Bytes bytes(header.begin(), header.end());
  bytes.insert(bytes.end(), picture.pixels.begin(), picture.pixels.end());
  return bytes;
}

Bytes Bmp(const Rgba& picture, const BmpKind& kind) {
  const unsigned bits = kind.bitsPerPixel;
  // The palette: the picture's colours in order of appearance.
  std::map<std::uint32_t, std::uint32_t> indexOf;
  std::vector<std::uint32_t> palette;
  if (bits <= 8) {
    for (std::size_t at = 0; at < picture.pixels.size(); at += 4) {
      const std::uint32_t colour = (std::uint32_t{picture.pixels[at]} << 16) |
                                   (std::uint32_t{picture.pixels[at + 1]} << 8) | picture.pixels[at + 2];
      // The index is the palette's size before the colour is added, and emplace leaves a colour
      // already seen alone. Red, blue, red thus gives indices 0, 1, 0.
      if (indexOf.emplace(colour, static_cast<std::uint32_t>(palette.size())).second) palette.push_back(colour);
    }
    EXPECT_LE(palette.size(), std::size_t{1} << bits) << "the picture has too many colours for its palette";
    // The first header has no count of colours: its palette is whole.
    if (kind.infoBytes == 12) palette.resize(std::size_t{1} << bits);
  }
  // Masks: 16 bits 5-6-5 (5-5-5 without masks), 32 bits 8-8-8-8 with alpha on top.
  const bool masked = kind.masks;
  const std::array<std::uint32_t, 4> masks =
      bits == 16 ? std::array<std::uint32_t, 4>{0xF800, 0x07E0, 0x001F, 0}
                 : std::array<std::uint32_t, 4>{0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  const unsigned greenBits = masked ? 6 : 5;
  const std::size_t entryBytes = kind.infoBytes == 12 ? 3 : 4;
  // The 40-byte header has no room for masks, so three of them follow it as 12 extra bytes. Longer
  // headers hold them inside and add nothing here.
  const std::size_t maskBytes = masked && kind.infoBytes == 40 ? 12 : 0;
  // Rows are padded to whole groups of 4 bytes: 3 pixels of 24 bits give (72 + 31) / 32 * 4 = 12
  // bytes, 9 of them used.
  const std::size_t stride = (std::size_t{picture.width} * bits + 31) / 32 * 4;
  const std::size_t offset = 14 + kind.infoBytes + maskBytes + palette.size() * entryBytes;

  Bytes bytes{'B', 'M'};
  Put32(bytes, static_cast<std::uint32_t>(offset + stride * picture.height));
  Put32(bytes, 0);
  Put32(bytes, static_cast<std::uint32_t>(offset));
  Put32(bytes, kind.infoBytes);
  if (kind.infoBytes == 12) {
    Put16(bytes, picture.width);
    Put16(bytes, picture.height);
    Put16(bytes, 1);
    Put16(bytes, bits);
  } else {
    Put32(bytes, picture.width);
    // A negative height marks rows stored from the top; 4 becomes 0xFFFFFFFC.
    Put32(bytes,
          kind.topDown ? static_cast<std::uint32_t>(-static_cast<std::int32_t>(picture.height)) : picture.height);
    Put16(bytes, 1);
    Put16(bytes, bits);
    Put32(bytes, masked ? 3 : 0);
    Put32(bytes, static_cast<std::uint32_t>(stride * picture.height));
    Put32(bytes, 2835);
    Put32(bytes, 2835);
    Put32(bytes, static_cast<std::uint32_t>(palette.size()));
    Put32(bytes, 0);
    // The fields so far and the four masks end at byte 70, so a longer header needs at least 56
    // bytes, or the resize would cut the masks off.
    if (kind.infoBytes > 40) {
      for (const std::uint32_t mask : masks) Put32(bytes, masked ? mask : 0);
      bytes.resize(14 + kind.infoBytes);  // colour space and the rest: 0
    } else if (masked) {
      for (std::size_t i = 0; i < 3; ++i) Put32(bytes, masks[i]);
    }
  }
  for (const std::uint32_t colour : palette) {
    bytes.push_back(static_cast<std::uint8_t>(colour));
    bytes.push_back(static_cast<std::uint8_t>(colour >> 8));
    bytes.push_back(static_cast<std::uint8_t>(colour >> 16));
    if (entryBytes == 4) bytes.push_back(0);
  }
  EXPECT_EQ(bytes.size(), offset);
  for (std::uint32_t row = 0; row < picture.height; ++row) {
    // BMP rows normally run from the bottom up, so the first one stored is the picture's last.
    const std::uint32_t y = kind.topDown ? row : picture.height - 1 - row;
    Bytes stored(stride);
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const std::uint8_t* p = picture.At(x, y);
      if (bits <= 8) {
        const std::uint32_t index = indexOf.at((std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2]);
        // The leftmost pixel takes the highest bits of its byte. With 4 bits, x = 0 shifts by 4
        // and x = 1 by 0; with 1 bit, x = 10 goes into byte 1 shifted by 5.
        const unsigned shift = 8 - bits * (x % (8 / bits) + 1);
        stored[x * bits / 8] = static_cast<std::uint8_t>(stored[x * bits / 8] | (index << shift));
      } else if (bits == 16) {
        const std::uint32_t value =
            (ToBits(p[0], 5) << (5 + greenBits)) | (ToBits(p[1], greenBits) << 5) | ToBits(p[2], 5);
        stored[2 * x] = static_cast<std::uint8_t>(value);
        stored[2 * x + 1] = static_cast<std::uint8_t>(value >> 8);
      } else {
        const std::size_t at = std::size_t{x} * (bits / 8);
        stored[at] = p[2];
        stored[at + 1] = p[1];
        stored[at + 2] = p[0];
        if (bits == 32) stored[at + 3] = masked ? p[3] : 0;
      }
    }
    bytes.insert(bytes.end(), stored.begin(), stored.end());
  }
  return bytes;
}

Rgba Decode(const Bytes& bytes, std::optional<std::pair<std::uint32_t, std::uint32_t>> hint,
            formats::MemoryCheck canObtain) {
  // A span's first() must not ask for more than it holds, hence the smaller of the two sizes for
  // short files.
  const formats::Kind kind = formats::Detect(std::span(bytes).first(std::min(bytes.size(), formats::kSniffBytes)));
  const formats::Decoder decoder = formats::DecoderFor(kind);
  if (decoder == nullptr) throw dotpack::PictureFailure(formats::UnreadableMessage(kind));
  const auto picture =
      decoder(std::make_unique<dotsmith::png::MemorySource>(bytes), canObtain == nullptr ? Unlimited : canObtain);
  // The hint comes before the size is read, so that a size changed by it is the one the rows are
  // checked against.
  if (hint) picture->ShrinkHint(hint->first, hint->second);
  Rgba decoded{picture->Width(), picture->Height(), {}};
  Collector collector(decoded);
  picture->SendRgba(collector);
  // The collector checks the length of single rows; this total also catches rows missing or sent
  // twice.
  EXPECT_EQ(decoded.pixels.size(), std::size_t{4} * decoded.width * decoded.height);
  return decoded;
}

std::vector<Rgba> DecodeFrames(const Bytes& bytes, std::vector<std::uint32_t>* delays, formats::MemoryCheck canObtain) {
  const formats::Kind kind = formats::Detect(std::span(bytes).first(std::min(bytes.size(), formats::kSniffBytes)));
  const formats::AnimationDecoder decoder = formats::AnimationDecoderFor(kind);
  if (decoder == nullptr) throw dotpack::PictureFailure(formats::UnreadableMessage(kind));
  const auto frames =
      decoder(std::make_unique<dotsmith::png::MemorySource>(bytes), canObtain == nullptr ? Unlimited : canObtain);
  std::vector<Rgba> decoded;
  while (dotpack::PictureSource* picture = frames->Next()) {
    Rgba frame{picture->Width(), picture->Height(), {}};
    Collector collector(frame);
    picture->SendRgba(collector);
    EXPECT_EQ(frame.pixels.size(), std::size_t{4} * frame.width * frame.height);
    decoded.push_back(std::move(frame));
    // Delays are appended to what the caller's vector already holds, and a frame without one
    // counts as 0.
    if (delays != nullptr) delays->push_back(frames->DelayMs().value_or(0));
  }
  return decoded;
}

// An empty result means that the bytes were decoded. Exceptions other than PictureFailure pass
// through to the test.
std::string FailureOf(const Bytes& bytes, formats::MemoryCheck canObtain) {
  try {
    (void)Decode(bytes, std::nullopt, canObtain);
  } catch (const dotpack::PictureFailure& failure) {
    return failure.what();
  }
  return "";
}

std::optional<std::filesystem::path> FindConvert() {
#ifdef _WIN32
  return std::nullopt;  // the tests run under wine, away from the build machine's tools
#else
  const char* path = std::getenv("PATH");
  std::stringstream folders(path == nullptr ? "" : path);
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / "convert";
    // An empty entry, as between the colons of "a::b", is skipped, because its candidate would be
    // a bare "convert" in the current directory. The first folder that has the program wins.
    if (!folder.empty() && std::filesystem::exists(candidate)) return candidate;
  }
  return std::nullopt;
#endif
}

void Convert(const std::filesystem::path& convert, const std::vector<std::string>& arguments,
             const std::filesystem::path& directory) {
  const auto result = testing_support::RunProgram(convert, arguments, directory);
  // ASSERT_EQ leaves this function only, which is why it returns void; the calling test goes on
  // after a failure.
  ASSERT_EQ(result.status, 0) << ::testing::PrintToString(arguments) << "\n" << result.err;
}

Rgba ImageMagickReading(const std::filesystem::path& convert, const std::string& source,
                        const std::filesystem::path& directory) {
  // The size first, then the pixels: one frame on its page, flattened onto a transparent screen.
  const auto size = testing_support::RunProgram(convert, {source, "-format", "%W %H", "info:"}, directory);
  EXPECT_EQ(size.status, 0) << size.err;
  Rgba picture;
  std::istringstream(size.out) >> picture.width >> picture.height;
  // Flattening fills the whole page, whose size %W and %H gave above, so a frame smaller than its
  // page still yields that many pixels. The raw rgba output has the byte order of Rgba and is
  // copied unchanged.
  const auto pixels = testing_support::RunProgram(
      convert, {source, "-background", "none", "-flatten", "-depth", "8", "rgba:-"}, directory);
  EXPECT_EQ(pixels.status, 0) << pixels.err;
  picture.pixels.assign(pixels.out.begin(), pixels.out.end());
  return picture;
}

}  // namespace formats_test
