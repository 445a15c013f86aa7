// What a file is, told from its first bytes alone, never from its name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace formats {

enum class Kind {
  // What dotpack reads, where the build has the decoder.
  Png,
  Jpeg,
  Gif,
  Webp,
  Bmp,
  // What it recognises and names.
  AnimatedWebp,
  Tiff,
  Svg,
  Pdf,
  PostScript,
  Ico,
  Cursor,
  Heic,
  Avif,
  Jpeg2000,
  JpegXl,
  Photoshop,
  Gimp,
  Netpbm,
  XBitmap,
  Zip,
  Gzip,
  Text,
  Empty,
  Unknown,
};

// Enough of the start of a file to tell every kind above.
inline constexpr std::size_t kSniffBytes = 1024;

// `head`: the first kSniffBytes bytes of the file, or all of a shorter one.
Kind Detect(std::span<const std::uint8_t> head);

// The PNG signature's length: "\x89PNG" and the line ends CR LF, Ctrl-Z, LF.
inline constexpr std::size_t kPngSignatureBytes = 8;

// Whether `head`, at least a signature long, begins as a PNG file whose
// signature's line ends are not its own, as a transfer in text mode changes
// them. Detect still takes it for PNG, and the PNG reader refuses it; this
// tells the reason.
bool PngSignatureChangedInTransfer(std::span<const std::uint8_t> head);

// "a JPEG file", "an SVG drawing": what the kind is, for a message.
std::string_view Description(Kind kind);

// What turns the kind into something dotpack reads, e.g. "convert it first,
// e.g. rsvg-convert or ImageMagick"; empty for text and empty files.
std::string_view Advice(Kind kind);

}  // namespace formats
