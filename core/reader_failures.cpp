/*
 * Turns a fault of the PNG reader into the exception shown to the user. One table holds a class
 * name and two wordings for each kind of fault; FailureOf uses the first wording and
 * PlainFailureOf the second, both under the same class name. The fault's kind is used directly as
 * the table index, which is sound only because the order of the table is checked at compile time.
 * A zlib fault also carries a result code, which each function works into its text in its own way.
 */
#include "core/reader_failures.h"

#include <array>
#include <string>

#include "core/messages.h"

namespace dotsmith {
namespace {

// The texts are views of string literals, so a ReaderFailure can keep `className` without copying
// it.
struct FailureText {
  // Not read when a fault is looked up; it is there so that ListedInOrder can compare it with the
  // entry's position.
  png::FaultKind kind;
  std::string_view className;
  // For a zlib fault this is only the beginning of the message, and its trailing blank separates
  // it from the description added later.
  std::string_view message;  // Dotsmith's, exactly as it always was
  // The zlib entry must contain "%s", since PlainFailureOf replaces it without testing that it was
  // found.
  std::string_view plain;    // for people: what is wrong and what to do
};

// The names mix "EPNG" and "EPng" as the reports always have.
constexpr std::array kFailureTexts{
    FailureText{png::FaultKind::InvalidFileHeader, "EPNGInvalidFileHeader",
                "The file being read is not a valid \"Portable Network Graphics\" image because it contains an "
                "invalid header. This file may be corrupted, try obtaining it again",
                "not a PNG file: its first bytes are not the PNG signature"},
    FailureText{png::FaultKind::UnexpectedEnd, "EPngUnexpectedEnd",
                "This \"Portable Network Graphics\" image is invalid because the decoder found an unexpected end of "
                "the file.",
                "the PNG file is cut short: it ends where the next chunk should begin; copy it again"},
    FailureText{png::FaultKind::IhdrNotFirst, "EPNGIHDRNotFirst",
                "This \"Portable Network Graphics\" image is not supported or it might be invalid.\r\n"
                "(IHDR chunk is not the first)",
                "damaged PNG file: it does not begin with the header chunk (IHDR) that gives its size"},
    FailureText{png::FaultKind::UnknownCriticalChunk, "EPNGUnknownCriticalChunk",
                "This \"Portable Network Graphics\" image contains an unknown critical part which could not be "
                "decoded.",
                "the PNG file has a chunk that must be understood to draw it and that no PNG reader knows; save it "
                "again with another program"},
    FailureText{png::FaultKind::InvalidCrc, "EPngInvalidCRC",
                "This \"Portable Network Graphics\" image is not valid because it contains invalid pieces of data "
                "(crc error)",
                "damaged PNG file: a chunk's checksum (CRC) does not match its bytes, or the file ends inside a chunk; "
                "copy it again"},
    FailureText{png::FaultKind::InvalidIhdr, "EPngInvalidIHDR",
                "The \"Portable Network Graphics\" image could not be loaded because one of its main piece of data "
                "(ihdr) might be corrupted",
                "damaged PNG file: its header chunk (IHDR) is too short or gives a colour type and bit depth that PNG "
                "does not have"},
    FailureText{png::FaultKind::SizeExceeds, "EPNGSizeExceeds",
                "This \"Portable Network Graphics\" image is not supported because either its width or height "
                "exceeds the maximum size of 65535 pixels.",
                "the picture is wider or taller than 65535 pixels, the most that can be read; make it smaller"},
    FailureText{png::FaultKind::UnknownCompression, "EPNGUnknownCompression",
                "This \"Portable Network Graphics\" image is encoded with an unknown compression scheme which could "
                "not be decoded.",
                "damaged PNG file: its header names a compression method that PNG does not have"},
    FailureText{png::FaultKind::UnknownInterlace, "EPNGUnknownInterlace",
                "This \"Portable Network Graphics\" image uses an unknown interlace scheme which could not be "
                "decoded.",
                "damaged PNG file: its header names an interlace method that PNG does not have"},
    FailureText{png::FaultKind::PixelStoreOutOfMemory, "EPNGOutMemory",
                "Some operation could not be performed because the system is out of resources. Close some windows "
                "and try again.",
                "not enough memory for the picture's pixels; close other programs or make the picture smaller"},
    FailureText{png::FaultKind::InvalidPalette, "EPNGInvalidPalette",
                "The \"Portable Network Graphics\" image contains an invalid palette.",
                "damaged PNG file: its palette (PLTE) or transparency (tRNS) chunk has an impossible length"},
    // The description of zlib's result follows Dotsmith's text directly and stands for the "%s" of the other.
    FailureText{png::FaultKind::ZlibError, "EPNGZLIBError",
                "Could not decompress the image because it contains invalid compressed data.\r\n"
                " Description: ",
                "damaged PNG file: its compressed image data cannot be unpacked%s; copy it again"},
    FailureText{png::FaultKind::MissingMultipleIdat, "EPNGMissingMultipleIDAT",
                "This \"Portable Network Graphics\" image is invalid because it has missing image parts.",
                "the PNG file is cut short: its image data ends before the last row; copy it again"},
    FailureText{png::FaultKind::NoImageData, "EPNGNoImageData",
                "This \"Portable Network Graphics\" image contains no data.",
                "the PNG file holds no image data (no IDAT chunk)"},
    FailureText{png::FaultKind::OutOfMemory, "EOutOfMemory", messages::kOutOfMemory,
                "not enough memory; close other programs or convert smaller pictures"},
};

// The table lists the kinds in their order, so a kind is its own index.
constexpr bool ListedInOrder() {
  // A new kind needs its entry at the position of its enumerator; swapping two entries fails here
  // instead of showing the wrong message.
  for (std::size_t i = 0; i < kFailureTexts.size(); ++i) {
    if (static_cast<std::size_t>(kFailureTexts[i].kind) != i) return false;
  }
  // The loop alone would accept a table that ends too early, so the length is tied to OutOfMemory
  // as the last kind: its value plus one must equal the number of entries. A kind added after
  // OutOfMemory would escape this test, so new ones belong before it or this line must change with
  // them.
  return static_cast<std::size_t>(png::FaultKind::OutOfMemory) + 1 == kFailureTexts.size();
}
// The lookups below have no range check of their own and depend on this assertion.
static_assert(ListedInOrder());

}  // namespace

// The views returned refer to static text and stay valid after the call. PlainFailureOf cuts each
// description at its opening parenthesis, so the number must stay last and in parentheses.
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
  // Moves zlib's codes -6 to 2 onto indexes 0 to 8: a result of -3 becomes index 3, "data error
  // (-3)".
  const int index = result + 6;
  // A code outside the list gives an empty view, which both callers accept: one message then ends
  // after "Description: ", the other leaves out the remark about zlib.
  if (index < 0 || index >= static_cast<int>(kDescriptions.size())) return {};
  return kDescriptions[static_cast<std::size_t>(index)];
}

// The fixed wording, with line breaks inside some messages kept as CR LF.
ReaderFailure FailureOf(const png::Fault& fault) {
  const FailureText& text = kFailureTexts[static_cast<std::size_t>(fault.kind)];
  // A copy, because the table is constant and the zlib description may have to be added to it.
  std::string message(text.message);
  if (fault.kind == png::FaultKind::ZlibError) message.append(ZlibResultDescription(fault.code));
  return {text.className, platform::FromAscii(message)};
}

// Same lookup and class name as FailureOf, so code that tells failures apart by ClassName sees no
// difference between the two; only the message changes.
ReaderFailure PlainFailureOf(const png::Fault& fault) {
  const FailureText& text = kFailureTexts[static_cast<std::size_t>(fault.kind)];
  std::string message(text.plain);
  // Only this entry has a placeholder; the other plain texts go out as they stand.
  if (fault.kind == png::FaultKind::ZlibError) {
    // zlib's words without its number: "data error (-3)" reads " (zlib: data error)".
    std::string_view words = ZlibResultDescription(fault.code);
    // For a result of 0 the description is "(0)", so the cut leaves nothing. An empty description
    // has no parenthesis, and substr then takes the whole of it, which is empty too.
    words = words.substr(0, words.find('('));
    while (!words.empty() && words.back() == ' ') words.remove_suffix(1);
    // Without words the placeholder simply vanishes: "cannot be unpacked; copy it again". With
    // them the leading blank comes from the inserted text, which is why the template has none
    // before "%s". If the placeholder were lost from the table, find would return npos and replace
    // would throw std::out_of_range in place of the intended failure.
    message.replace(message.find("%s"), 2, words.empty() ? std::string() : " (zlib: " + std::string(words) + ")");
  }
  return {text.className, platform::FromAscii(message)};
}

}  // namespace dotsmith
