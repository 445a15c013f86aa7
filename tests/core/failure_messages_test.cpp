// The messages built from values: the I/O code table, the decompressor's
// result descriptions, and the trimming of the system's error texts.
#include <gtest/gtest.h>

#include "core/failures.h"
#include "core/reader_failures.h"
#include "tests/support/failure_line.h"

namespace {

using platform::FromAscii;

TEST(FailureMessages, InOutCodeTable) {
  const platform::NativeString name = FromAscii("out/pic.c");
  // Code 3 is the one row whose message carries the file name. The last four codes have no words
  // of their own and show the number instead.
  const std::pair<platform::ErrorCode, const char*> rows[] = {
      {2, "The specified file was not found"},
      {3, "Invalid file name - out/pic.c"},
      {4, "Too many open files"},
      {5, "File access denied"},
      {100, "Read beyond end of file"},
      {101, "Disk full"},
      {106, "Invalid numeric input"},
      {6, "I/O error 6"},
      {32, "I/O error 32"},
      {112, "I/O error 112"},
      {0, "I/O error 0"},
  };
  for (const auto& row : rows) {
    const auto [code, message] = row;
    EXPECT_EQ(dotsmith::InOutErrorMessage(code, name), FromAscii(message)) << code;
    // Starts with every bit different from the code, so the last check passes only if FailureLine
    // stored the code of the thrown failure.
    platform::ErrorCode raised = ~code;
    EXPECT_EQ(testing_support::FailureLine([&] { dotsmith::RaiseInOutError(row.first, name); }, &raised),
              std::string("EInOutError: ") + message);
    EXPECT_EQ(raised, code);
  }
}

TEST(FailureMessages, ZlibResultDescriptions) {
  // The number follows the words in brackets. Result 0 has no words, so its number stands alone
  // without a leading space.
  const std::pair<int, const char*> rows[] = {
      {-6, "incompatible version (-6)"},
      {-5, "buffer error (-5)"},
      {-4, "insufficient memory (-4)"},
      {-3, "data error (-3)"},
      {-2, "stream error (-2)"},
      {-1, "file error (-1)"},
      {0, "(0)"},
      {1, "stream end (1)"},
      {2, "need dictionary (2)"},
  };
  for (const auto& [result, description] : rows) EXPECT_EQ(dotsmith::ZlibResultDescription(result), description);
  // Throws the bare fault, so this also covers its translation into a class name and message, with
  // -2 described as in the table above.
  EXPECT_EQ(testing_support::FailureLine([] {
              throw dotsmith::png::Fault{dotsmith::png::FaultKind::ZlibError, -2};
            }),
            "EPNGZLIBError: Could not decompress the image because it contains invalid compressed data.\r\n"
            " Description: stream error (-2)");
}

TEST(FailureMessages, SystemTextLosesTrailingBlanksControlsAndFullStops) {
  // Only the end is trimmed: the full stop inside "v1.2" stays, a mixed run such as ". . ." goes
  // as a whole, and a text made of nothing else becomes empty.
  const std::pair<const char*, const char*> rows[] = {
      {"The system cannot find the file specified.\r\n", "The system cannot find the file specified"},
      {"Access is denied. . .", "Access is denied"},
      {"No such file or directory", "No such file or directory"},
      {"v1.2 ok\t \x01", "v1.2 ok"},
      {" . \r\n", ""},
      {"", ""},
  };
  for (const auto& [text, trimmed] : rows) {
    EXPECT_EQ(dotsmith::WithoutTrailingBlanksAndFullStops(FromAscii(text)), FromAscii(trimmed)) << text;
  }
}

TEST(FailureMessages, OpenFailureNamesTheAbsolutePathAndTheTrimmedReason) {
  // The path and the reason depend on the working directory and the system, so the expected line
  // is built from the same platform calls instead of being written out.
  const platform::NativeString absolute = platform::AbsolutePath(FromAscii("pic.png"));
  const platform::NativeString reason = dotsmith::WithoutTrailingBlanksAndFullStops(platform::SystemErrorText(2));
  // An empty or untrimmed reason would appear on both sides of the last comparison and go
  // unnoticed there.
  EXPECT_FALSE(reason.empty());
  EXPECT_NE(reason.back(), '.');
  EXPECT_EQ(
      testing_support::FailureLine([] { dotsmith::RaiseOpenError(FromAscii("pic.png"), 2); }),
      "EFOpenError: " + platform::ToFileText(FromAscii("Cannot open file \"") + absolute + FromAscii("\". ") + reason));
}

}  // namespace
