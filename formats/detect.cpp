/*
 * Names a file's kind by trying signatures on its first bytes, one after another; the first match
 * wins. Detect holds that chain and hands the cases that need a closer look to IsBmp, WebpKind,
 * IsoMediaKind and TextKind. Text is tried last because several signatures are printable
 * themselves. The kind then serves as an index into kTexts, from which Description and Advice take
 * their words.
 */
#include "formats/detect.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace formats {
namespace {

using Bytes = std::span<const std::uint8_t>;

// A head too short for the prefix is simply no match, so callers may pass any small `at` without
// checking the length. The cast matters where char is signed: the prefix byte 0x89 would otherwise
// compare as a negative number.
bool StartsWith(Bytes head, std::string_view prefix, std::size_t at = 0) {
  if (head.size() < at + prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), head.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// Reads four bytes from `at` unchecked; IsBmp makes sure of 18 bytes before it asks for offset 14.
std::uint32_t LittleEndian32(Bytes head, std::size_t at) {
  return std::uint32_t{head[at]} | (std::uint32_t{head[at + 1]} << 8) | (std::uint32_t{head[at + 2]} << 16) |
         (std::uint32_t{head[at + 3]} << 24);
}

// A BMP file header: "BM", then a DIB header of one of the sizes its versions use.
bool IsBmp(Bytes head) {
  if (!StartsWith(head, "BM") || head.size() < 18) return false;
  // With 124 these are the sizes that BmpPicture::ReadHeaders accepts, and the two lists must stay
  // in step: a size known only here would be detected as BMP and then refused as damaged. Testing
  // the size also lets a text that happens to begin with "BM" go on to the later tests.
  constexpr std::array<std::uint32_t, 7> kHeaderSizes{12, 16, 40, 52, 56, 64, 108};
  const std::uint32_t size = LittleEndian32(head, 14);
  return size == 124 || std::find(kHeaderSizes.begin(), kHeaderSizes.end(), size) != kHeaderSizes.end();
}

// RIFF....WEBP, and whether its extended header says it is animated.
Kind WebpKind(Bytes head) {
  // Byte 20 is the first after the chunk's name and length, and its bit 0x02 marks animation. A
  // head that ends before it counts as a still picture.
  if (StartsWith(head, "VP8X", 12) && head.size() > 20 && (head[20] & 0x02U) != 0) return Kind::AnimatedWebp;
  return Kind::Webp;
}

// An ISO media file (ftyp box): HEIC and AVIF by their brands.
Kind IsoMediaKind(Bytes head) {
  // The box length is big-endian. Detect calls this with at least 16 bytes, so these four can be
  // read.
  const std::uint32_t boxSize =
      (std::uint32_t{head[0]} << 24) | (std::uint32_t{head[1]} << 16) | (std::uint32_t{head[2]} << 8) | head[3];
  // A length below 16, such as 0 or 1, still leaves the major brand at offset 8 to be looked at.
  // With a length of 24 the brands tried are at 8, 16 and 20; the first one known decides.
  const std::size_t end = std::min<std::size_t>(head.size(), std::max<std::uint32_t>(boxSize, 16));
  for (std::size_t at = 8; at + 4 <= end; at += 4) {
    if (at == 12) continue;  // the minor version
    if (StartsWith(head, "avif", at) || StartsWith(head, "avis", at)) return Kind::Avif;
    for (const std::string_view brand : {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"}) {
      if (StartsWith(head, brand, at)) return Kind::Heic;
    }
  }
  return Kind::Unknown;
}

// Printable text in ASCII or UTF-8, with the usual white space.
bool IsText(Bytes head) {
  // Bytes from 0x80 up pass without a look at their UTF-8 sequences, so a character cut off at the
  // end of the head does no harm. An empty head would pass as well, which is why Detect handles it
  // first.
  return std::all_of(head.begin(), head.end(),
                     [](std::uint8_t c) { return c >= 0x20 || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }) &&
         std::find(head.begin(), head.end(), std::uint8_t{0x7F}) == head.end();
}

// Text: an SVG drawing when an <svg element starts before any other content
// but an XML declaration, comments and a document type; an X bitmap when it
// begins with its #define of the width.
Kind TextKind(Bytes head) {
  std::string text(head.begin(), head.end());
  // The byte order mark is not white space to the search below, and would hide the first real
  // character.
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  // A text of white space alone has no start; testing that first keeps compare from throwing on a
  // position past the end.
  if (start != std::string::npos && text.compare(start, 8, "#define ") == 0 &&
      text.find("_width ", start) != std::string::npos) {
    return Kind::XBitmap;
  }
  if (text.find("<svg") != std::string::npos) {
    std::size_t at = start;
    // Each turn stands on a "<" and steps over one declaration or comment. An XML declaration, a
    // comment and then "<svg" take three turns and give Svg, while "<html><svg" stops at the first
    // tag and stays Text.
    while (at != std::string::npos && text.compare(at, 1, "<") == 0) {
      if (text.compare(at, 4, "<svg") == 0) return Kind::Svg;
      if (text.compare(at, 2, "<?") != 0 && text.compare(at, 2, "<!") != 0) break;
      const bool comment = text.compare(at, 4, "<!--") == 0;
      // A comment may contain ">", so it ends only at "-->"; the step afterwards is 3 characters
      // instead of 1.
      const std::size_t close = comment ? text.find("-->", at) : text.find('>', at);
      // The declaration runs past the end of the head, so what follows it is unknown.
      if (close == std::string::npos) break;
      at = text.find_first_not_of(" \t\r\n", close + (comment ? 3 : 1));
    }
  }
  return Kind::Text;
}

struct KindText {
  Kind kind;
  std::string_view description;
  std::string_view advice;
};

constexpr std::string_view kConvert = "convert it first, e.g. with ImageMagick";

constexpr std::array kTexts{
    KindText{Kind::Png, "a PNG file", ""},
    KindText{Kind::Jpeg, "a JPEG file", ""},
    KindText{Kind::Gif, "a GIF file", ""},
    KindText{Kind::Webp, "a WebP file", ""},
    KindText{Kind::Bmp, "a BMP file", ""},
    KindText{Kind::AnimatedWebp, "an animated WebP file",
             "take one frame first, e.g. anim_dump or ImageMagick's convert 'file.webp[0]'"},
    KindText{Kind::Tiff, "a TIFF image", kConvert},
    KindText{Kind::Svg, "an SVG drawing", "convert it first, e.g. rsvg-convert or ImageMagick"},
    KindText{Kind::Pdf, "a PDF document", "convert a page first, e.g. pdftoppm or ImageMagick"},
    KindText{Kind::PostScript, "a PostScript document", "convert it first, e.g. with Ghostscript or ImageMagick"},
    KindText{Kind::Ico, "a Windows icon (ICO)", kConvert},
    KindText{Kind::Cursor, "a Windows cursor (CUR)", kConvert},
    KindText{Kind::Heic, "a HEIC image", "convert it first, e.g. heif-convert or ImageMagick"},
    KindText{Kind::Avif, "an AVIF image", "convert it first, e.g. avifdec or ImageMagick"},
    KindText{Kind::Jpeg2000, "a JPEG 2000 image", "convert it first, e.g. opj_decompress or ImageMagick"},
    KindText{Kind::JpegXl, "a JPEG XL image", "convert it first, e.g. djxl or ImageMagick"},
    KindText{Kind::Photoshop, "a Photoshop document (PSD)", kConvert},
    KindText{Kind::Gimp, "a GIMP image (XCF)", "export it as PNG from GIMP first"},
    KindText{Kind::Netpbm, "a Netpbm image (PBM, PGM or PPM)", "convert it first, e.g. pnmtopng or ImageMagick"},
    KindText{Kind::XBitmap, "an X bitmap (XBM)", kConvert},
    KindText{Kind::Zip, "a ZIP archive", "unpack the image from it first"},
    KindText{Kind::Gzip, "a gzip-compressed file", "uncompress it first, e.g. with gunzip"},
    KindText{Kind::Text, "a text file, not an image", ""},
    KindText{Kind::Empty, "an empty file", ""},
    KindText{Kind::Unknown, "not an image that dotpack recognises", kConvert},
};

// The table lists the kinds in their order, so a kind is its own index.
constexpr bool ListedInOrder() {
  for (std::size_t i = 0; i < kTexts.size(); ++i) {
    if (static_cast<std::size_t>(kTexts[i].kind) != i) return false;
  }
  // Compares the row count with the enum, so a kind added without its row stops the build. Unknown
  // has to stay the enum's last kind for this to hold.
  return static_cast<std::size_t>(Kind::Unknown) + 1 == kTexts.size();
}
static_assert(ListedInOrder());

}  // namespace

Kind Detect(Bytes head) {
  if (head.empty()) return Kind::Empty;
  // A damaged signature after these four bytes is still a PNG file, for the reader to judge.
  if (StartsWith(head, "\x89PNG")) return Kind::Png;
  if (StartsWith(head, "\xFF\xD8\xFF")) return Kind::Jpeg;
  if (StartsWith(head, "GIF87a") || StartsWith(head, "GIF89a")) return Kind::Gif;
  // RIFF is a container for other formats too, so the name at offset 8 has to agree.
  if (StartsWith(head, "RIFF") && StartsWith(head, "WEBP", 8)) return WebpKind(head);
  if (IsBmp(head)) return Kind::Bmp;
  // Signatures with zero bytes need their length spelled out: a plain literal would end at the
  // first zero and match on less.
  if (StartsWith(head, std::string_view("II*\0", 4)) || StartsWith(head, std::string_view("MM\0*", 4))) {
    return Kind::Tiff;
  }
  if (StartsWith(head, "%PDF-")) return Kind::Pdf;
  if (StartsWith(head, "%!PS") || StartsWith(head, "\xC5\xD0\xD3\xC6")) return Kind::PostScript;
  // Two zero bytes are a weak sign, so the type and a count other than 0 must fit too: 00 00 01 00
  // 02 00 is an icon file with two images, while a file of zeros is not taken for one.
  if (head.size() >= 6 && StartsWith(head, std::string_view("\0\0", 2)) && (head[2] == 1 || head[2] == 2) &&
      head[3] == 0 && (head[4] | head[5]) != 0) {
    return head[2] == 1 ? Kind::Ico : Kind::Cursor;
  }
  if (StartsWith(head, "ftyp", 4) && head.size() >= 16) {
    // An unknown brand does not end the search; the remaining tests still get their turn.
    if (const Kind kind = IsoMediaKind(head); kind != Kind::Unknown) return kind;
  }
  if (StartsWith(head, std::string_view("\0\0\0\x0CjP  \r\n\x87\n", 12)) || StartsWith(head, "\xFF\x4F\xFF\x51")) {
    return Kind::Jpeg2000;
  }
  if (StartsWith(head, "\xFF\x0A") || StartsWith(head, std::string_view("\0\0\0\x0CJXL \r\n\x87\n", 12))) {
    return Kind::JpegXl;
  }
  if (StartsWith(head, "8BPS")) return Kind::Photoshop;
  if (StartsWith(head, "gimp xcf")) return Kind::Gimp;
  // The white space in third place keeps words such as "P2P" out. This has to come before IsText,
  // as the plain variants are printable throughout.
  if (head.size() >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7' &&
      (head[2] == ' ' || head[2] == '\n' || head[2] == '\r' || head[2] == '\t')) {
    return Kind::Netpbm;
  }
  if (StartsWith(head, "PK\x03\x04") || StartsWith(head, "PK\x05\x06")) return Kind::Zip;
  if (StartsWith(head, "\x1F\x8B")) return Kind::Gzip;
  if (IsText(head)) return TextKind(head);
  return Kind::Unknown;
}

bool PngSignatureChangedInTransfer(Bytes head) {
  // A head shorter than the signature gives false, so a cut-off file is not blamed on a transfer.
  // If CR LF became LF, the bytes after "\x89PNG" begin with LF and the answer is true.
  return head.size() >= kPngSignatureBytes && StartsWith(head, "\x89PNG") && !StartsWith(head, "\r\n\x1A\n", 4);
}

std::string_view Description(Kind kind) {
  // The index needs no search because ListedInOrder proved the order at build time. The views
  // point into string literals and stay valid.
  return kTexts[static_cast<std::size_t>(kind)].description;
}

std::string_view Advice(Kind kind) {
  return kTexts[static_cast<std::size_t>(kind)].advice;
}

}  // namespace formats
