/*
 * Checks how a path's length is measured and that the limit on it is enforced as soon as a writer
 * is constructed.
 */
#include "text/block_writer.h"

#include <gtest/gtest.h>

#include "failure_line.h"

namespace {

TEST(BlockWriter, PathLengthInUtf16CodeUnits) {
  EXPECT_EQ(dotsmith::Utf16Length(std::string_view("abc")), 3U);
  EXPECT_EQ(dotsmith::Utf16Length(std::string_view("\xc3\xa4")), 1U);          // U+00E4
  EXPECT_EQ(dotsmith::Utf16Length(std::string_view("\xe7\x8c\xab")), 1U);      // U+732B
  EXPECT_EQ(dotsmith::Utf16Length(std::string_view("\xf0\x9f\x98\x80")), 2U);  // U+1F600, a surrogate pair
  // 0xff starts no sequence and 0xc3 lacks its continuation byte, so the sum is 1 + 1 + 1 with the
  // x.
  EXPECT_EQ(dotsmith::Utf16Length(std::string_view("\xff\xc3x")), 3U);         // undecodable bytes count one each
  EXPECT_EQ(dotsmith::Utf16Length(std::wstring_view(L"ab")), 2U);
}

TEST(BlockWriter, TooLongAPathFailsBeforeTheFileIsCreated) {
  const std::string longest(dotsmith::BlockWriter::kMaxPathLength, 'a');
  // The limit itself is still allowed; one character more is not.
  EXPECT_NO_THROW(dotsmith::BlockWriter{platform::FromAscii(longest)});
  platform::ErrorCode code = 0;
  // Create is not called here, so the failure comes from the constructor alone.
  EXPECT_EQ(
      testing_support::FailureLine([&] { dotsmith::BlockWriter file(platform::FromAscii(longest + "b")); }, &code),
      "EInOutError: Invalid file name - " + longest + "b");
  EXPECT_EQ(code, 3U);
}

}  // namespace
