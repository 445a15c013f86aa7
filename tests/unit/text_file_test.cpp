/*
 * Checks how paths are measured, in UTF-16 code units for both narrow and wide text, and that a
 * path over the limit is refused as soon as it is given to a TextFile.
 */
#include "text/text_file.h"

#include <gtest/gtest.h>

#include "exceptions.h"

namespace {

TEST(TextFile, PathLengthInUtf16CodeUnits) {
  EXPECT_EQ(dotsmith::Utf16Length(std::string_view("abc")), 3U);
  EXPECT_EQ(dotsmith::Utf16Length(std::string_view("\xc3\xa4")), 1U);          // U+00E4
  EXPECT_EQ(dotsmith::Utf16Length(std::string_view("\xe7\x8c\xab")), 1U);      // U+732B
  EXPECT_EQ(dotsmith::Utf16Length(std::string_view("\xf0\x9f\x98\x80")), 2U);  // U+1F600, a surrogate pair
  // 0xff starts no sequence and 0xc3 lacks its continuation byte, so with the x the count is 1 + 1
  // + 1.
  EXPECT_EQ(dotsmith::Utf16Length(std::string_view("\xff\xc3x")), 3U);         // undecodable bytes count one each
  EXPECT_EQ(dotsmith::Utf16Length(std::wstring_view(L"ab")), 2U);
}

TEST(TextFile, TooLongAPathFailsWhenTheNameIsAssigned) {
  // ASCII only, so each character is one unit and the limit is met exactly.
  const std::string longest(dotsmith::TextFile::kMaxPathLength, 'a');
  EXPECT_NO_THROW(dotsmith::TextFile{platform::FromAscii(longest)});
  try {
    dotsmith::TextFile file(platform::FromAscii(longest + "b"));
    FAIL() << "no failure";
  } catch (const dotsmith::EInOutError& failure) {
    EXPECT_EQ(failure.ErrorCode, 3U);
    EXPECT_EQ(failure.Message(), platform::FromAscii("Invalid file name - " + longest + "b"));
  }
}

}  // namespace
