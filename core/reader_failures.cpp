#include "core/reader_failures.h"

#include <array>
#include <string>

#include "core/messages.h"

namespace dotsmith {
namespace {

struct FailureText {
  png::FaultKind kind;
  std::string_view className;
  std::string_view message;
};

// The names mix "EPNG" and "EPng" as the reports always have.
constexpr std::array kFailureTexts{
    FailureText{png::FaultKind::InvalidFileHeader, "EPNGInvalidFileHeader",
                "The file being read is not a valid \"Portable Network Graphics\" image because it contains an "
                "invalid header. This file may be corrupted, try obtaining it again"},
    FailureText{png::FaultKind::UnexpectedEnd, "EPngUnexpectedEnd",
                "This \"Portable Network Graphics\" image is invalid because the decoder found an unexpected end of "
                "the file."},
    FailureText{png::FaultKind::IhdrNotFirst, "EPNGIHDRNotFirst",
                "This \"Portable Network Graphics\" image is not supported or it might be invalid.\r\n"
                "(IHDR chunk is not the first)"},
    FailureText{png::FaultKind::UnknownCriticalChunk, "EPNGUnknownCriticalChunk",
                "This \"Portable Network Graphics\" image contains an unknown critical part which could not be "
                "decoded."},
    FailureText{png::FaultKind::InvalidCrc, "EPngInvalidCRC",
                "This \"Portable Network Graphics\" image is not valid because it contains invalid pieces of data "
                "(crc error)"},
    FailureText{png::FaultKind::InvalidIhdr, "EPngInvalidIHDR",
                "The \"Portable Network Graphics\" image could not be loaded because one of its main piece of data "
                "(ihdr) might be corrupted"},
    FailureText{png::FaultKind::SizeExceeds, "EPNGSizeExceeds",
                "This \"Portable Network Graphics\" image is not supported because either its width or height "
                "exceeds the maximum size of 65535 pixels."},
    FailureText{png::FaultKind::UnknownCompression, "EPNGUnknownCompression",
                "This \"Portable Network Graphics\" image is encoded with an unknown compression scheme which could "
                "not be decoded."},
    FailureText{png::FaultKind::UnknownInterlace, "EPNGUnknownInterlace",
                "This \"Portable Network Graphics\" image uses an unknown interlace scheme which could not be "
                "decoded."},
    FailureText{png::FaultKind::PixelStoreOutOfMemory, "EPNGOutMemory",
                "Some operation could not be performed because the system is out of resources. Close some windows "
                "and try again."},
    FailureText{png::FaultKind::InvalidPalette, "EPNGInvalidPalette",
                "The \"Portable Network Graphics\" image contains an invalid palette."},
    // The description of zlib's result follows directly.
    FailureText{png::FaultKind::ZlibError, "EPNGZLIBError",
                "Could not decompress the image because it contains invalid compressed data.\r\n"
                " Description: "},
    FailureText{png::FaultKind::MissingMultipleIdat, "EPNGMissingMultipleIDAT",
                "This \"Portable Network Graphics\" image is invalid because it has missing image parts."},
    FailureText{png::FaultKind::NoImageData, "EPNGNoImageData",
                "This \"Portable Network Graphics\" image contains no data."},
    FailureText{png::FaultKind::OutOfMemory, "EOutOfMemory", messages::kOutOfMemory},
};

// The table lists the kinds in their order, so a kind is its own index.
constexpr bool ListedInOrder() {
  for (std::size_t i = 0; i < kFailureTexts.size(); ++i) {
    if (static_cast<std::size_t>(kFailureTexts[i].kind) != i) return false;
  }
  return static_cast<std::size_t>(png::FaultKind::OutOfMemory) + 1 == kFailureTexts.size();
}
static_assert(ListedInOrder());

}  // namespace

std::string_view ZlibResultDescription(int result) {
  static constexpr std::array<std::string_view, 9> kDescriptions{"incompatible version (-6)",
                                                                 "buffer error (-5)",
                                                                 "insufficient memory (-4)",
                                                                 "data error (-3)",
                                                                 "stream error (-2)",
                                                                 "file error (-1)",
                                                                 "(0)",
                                                                 "stream end (1)",
                                                                 "need dictionary (2)"};
  const int index = result + 6;
  if (index < 0 || index >= static_cast<int>(kDescriptions.size())) return {};
  return kDescriptions[static_cast<std::size_t>(index)];
}

ReaderFailure FailureOf(const png::Fault& fault) {
  const FailureText& text = kFailureTexts[static_cast<std::size_t>(fault.kind)];
  std::string message(text.message);
  if (fault.kind == png::FaultKind::ZlibError) message.append(ZlibResultDescription(fault.code));
  return {text.className, platform::FromAscii(message)};
}

}  // namespace dotsmith
