#include "dotpack/file_signatures.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace dotpack {
namespace {

using namespace std::string_view_literals;

bool Has(std::span<const std::uint8_t> first, std::size_t offset, std::string_view bytes) {
  if (first.size() < offset + bytes.size()) return false;
  return std::equal(bytes.begin(), bytes.end(), first.begin() + static_cast<std::ptrdiff_t>(offset),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// Two letters alone begin many texts: what follows them must fit too.
bool BmpHeaderFollows(std::span<const std::uint8_t> first) {
  // The size of the header after the file's own, one of those the format has had.
  constexpr std::array<std::uint8_t, 7> kHeaderSizes{12, 40, 52, 56, 64, 108, 124};
  return first.size() >= 18 && std::find(kHeaderSizes.begin(), kHeaderSizes.end(), first[14]) != kHeaderSizes.end() &&
         first[15] == 0 && first[16] == 0 && first[17] == 0;
}
bool BlankFollows(std::span<const std::uint8_t> first) {
  return first.size() > 2 && (first[2] == ' ' || first[2] == '\n' || first[2] == '\r' || first[2] == '\t');
}
bool RiffPrecedes(std::span<const std::uint8_t> first) {
  return Has(first, 0, "RIFF"sv);
}

struct Signature {
  std::size_t offset;
  std::string_view bytes;
  std::string_view format;
  bool (*confirms)(std::span<const std::uint8_t>) = nullptr;
};

// The first bytes of the formats a picture for a display most often comes in instead.
constexpr std::array kSignatures{
    Signature{0, "\xFF\xD8\xFF"sv, "a JPEG image"},
    Signature{0, "GIF87a"sv, "a GIF image"},
    Signature{0, "GIF89a"sv, "a GIF image"},
    Signature{8, "WEBP"sv, "a WebP image", RiffPrecedes},
    Signature{0, "BM"sv, "a BMP image", BmpHeaderFollows},
    Signature{0, "II*\0"sv, "a TIFF image"},
    Signature{0, "MM\0*"sv, "a TIFF image"},
    Signature{0, "\0\0\1\0"sv, "a Windows icon"},
    Signature{0, "qoif"sv, "a QOI image"},
    Signature{0, "%PDF"sv, "a PDF document"},
    Signature{0, "<svg"sv, "an SVG drawing"},
    Signature{0, "<?xml"sv, "an XML file (an SVG drawing?)"},
    Signature{0, "#define"sv, "C text (an X bitmap?)"},
    Signature{0, "P1"sv, "a Netpbm image", BlankFollows},
    Signature{0, "P4"sv, "a Netpbm image", BlankFollows},
    Signature{0, "P5"sv, "a Netpbm image", BlankFollows},
    Signature{0, "P6"sv, "a Netpbm image", BlankFollows},
};

}  // namespace

std::optional<std::string> NotAPngSentence(std::span<const std::uint8_t> first) {
  if (first.empty()) return "the file is empty";
  // "\x89PNG" and then the signature's CR LF, LF or Ctrl-Z changed in transfer.
  if (first.size() >= 8 && Has(first, 0, "\x89PNG"sv) && !Has(first, 4, "\r\n\x1A\n"sv)) {
    return "damaged PNG file: the line ends in its signature were changed, as a transfer in text mode changes "
           "them; copy it again in binary mode";
  }
  for (const Signature& signature : kSignatures) {
    if (Has(first, signature.offset, signature.bytes) && (signature.confirms == nullptr || signature.confirms(first))) {
      return "not a PNG file but " + std::string(signature.format) + "; save it as PNG first";
    }
  }
  return std::nullopt;
}

}  // namespace dotpack
