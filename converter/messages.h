// The program's message texts, exactly as users see them.
#pragma once

#include <string_view>

namespace dotsmith::messages {

// Printed when there are no arguments or all of them are empty.
inline constexpr std::string_view kUsage = "Usage: Dotsmith <filename.png>";

// RaiseOpenError fills the first "%s" with the absolute path and the second with the system's
// reason, so their order must stay.
inline constexpr std::string_view kOpenFailed = "Cannot open file \"%s\". %s";
// Run uses it for std::bad_alloc, which prints as "EOutOfMemory: Out of memory".
inline constexpr std::string_view kOutOfMemory = "Out of memory";

// Adjacent literals are joined without a separator, so the space at the end of a piece is needed
// to keep the words apart.
inline constexpr std::string_view kInvalidFileHeader =
    "The file being read is not a valid \"Portable Network Graphics\" image because it contains an "
    "invalid header. This file may be corrupted, try obtaining it again";
inline constexpr std::string_view kUnexpectedEnd =
    "This \"Portable Network Graphics\" image is invalid because the decoder found an unexpected "
    "end of the file.";
// The CR LF inside makes this two lines on output; WriteLine adds only the final one.
inline constexpr std::string_view kIhdrNotFirst =
    "This \"Portable Network Graphics\" image is not supported or it might be invalid.\r\n"
    "(IHDR chunk is not the first)";
inline constexpr std::string_view kUnknownCriticalChunk =
    "This \"Portable Network Graphics\" image contains an unknown critical part which could not be "
    "decoded.";
// Has no full stop at the end: FailureLine prints it that way, while ReportOnStandardError would
// add one.
inline constexpr std::string_view kInvalidCrc =
    "This \"Portable Network Graphics\" image is not valid because it contains invalid pieces of "
    "data (crc error)";
inline constexpr std::string_view kInvalidIhdr =
    "The \"Portable Network Graphics\" image could not be loaded because one of its main piece of "
    "data (ihdr) might be corrupted";
// The limit is part of the text and does not follow any constant in the code.
inline constexpr std::string_view kSizeExceeds =
    "This \"Portable Network Graphics\" image is not supported because either its width or height "
    "exceeds the maximum size of 65535 pixels.";
inline constexpr std::string_view kUnknownCompression =
    "This \"Portable Network Graphics\" image is encoded with an unknown compression scheme which "
    "could not be decoded.";
inline constexpr std::string_view kUnknownInterlace =
    "This \"Portable Network Graphics\" image uses an unknown interlace scheme which could not be "
    "decoded.";
inline constexpr std::string_view kPixelStoreOutOfMemory =
    "Some operation could not be performed because the system is out of resources. Close some "
    "windows and try again.";
inline constexpr std::string_view kInvalidPalette =
    "The \"Portable Network Graphics\" image contains an invalid palette.";
// Ends in a space because RaiseZlibError appends the description directly, as in " Description:
// data error (-3)".
inline constexpr std::string_view kZlibError =
    "Could not decompress the image because it contains invalid compressed data.\r\n"
    " Description: ";
inline constexpr std::string_view kMissingMultipleIdat =
    "This \"Portable Network Graphics\" image is invalid because it has missing image parts.";
inline constexpr std::string_view kNoImageData = "This \"Portable Network Graphics\" image contains no data.";

}  // namespace dotsmith::messages
