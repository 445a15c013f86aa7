#include "dotsmith/text/block_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/failure_line.h"
#include "tests/support/run_program.h"

namespace {

TEST(BlockWriter, PathLengthInUtf16CodeUnits) {
  EXPECT_EQ(dotsmith::Utf16Length(std::string_view("abc")), 3U);
  EXPECT_EQ(dotsmith::Utf16Length(std::string_view("\xc3\xa4")), 1U);          // U+00E4
  EXPECT_EQ(dotsmith::Utf16Length(std::string_view("\xe7\x8c\xab")), 1U);      // U+732B
  EXPECT_EQ(dotsmith::Utf16Length(std::string_view("\xf0\x9f\x98\x80")), 2U);  // U+1F600, a surrogate pair
  EXPECT_EQ(dotsmith::Utf16Length(std::string_view("\xff\xc3x")), 3U);         // undecodable bytes count one each
  EXPECT_EQ(dotsmith::Utf16Length(std::wstring_view(L"ab")), 2U);
}

TEST(BlockWriter, TooLongAPathFailsBeforeTheFileIsCreated) {
  const std::string longest(dotsmith::BlockWriter::kMaxPathLength, 'a');
  EXPECT_NO_THROW(dotsmith::BlockWriter{platform::FromAscii(longest)});
  platform::ErrorCode code = 0;
  EXPECT_EQ(
      testing_support::FailureLine([&] { dotsmith::BlockWriter file(platform::FromAscii(longest + "b")); }, &code),
      "EInOutError: Invalid file name - " + longest + "b");
  EXPECT_EQ(code, 3U);
}

// Whether one thread writes the pieces or two do, the file is the same: on
// either side of the length from which two threads take the work.
TEST(BlockWriter, TextOfPiecesIsTheSameOnEitherSideOfTheThreshold) {
  const testing_support::ScratchDirectory scratch;
  constexpr std::size_t kCapacity = 1000;
  constexpr std::size_t kFirstInTurns = (dotsmith::BlockWriter::kInTurnsFrom + kCapacity - 1) / kCapacity;
  for (const std::size_t count : {kFirstInTurns - 1, kFirstInTurns}) {
    SCOPED_TRACE("pieces " + std::to_string(count));
    // Piece i: its number, padded to a length that varies with it.
    const auto piece = [](std::size_t i) {
      std::string text = std::to_string(i) + ";";
      text.resize(i * 31 % kCapacity + 1, static_cast<char>('a' + i % 26));
      return text;
    };
    const std::string header = "a header line, less than a block\r\n";
    std::string expected = header;
    for (std::size_t i = 0; i < count; ++i) expected += piece(i);
    expected += "end\n";
    const std::filesystem::path path = scratch.Path() / "out.c";
    dotsmith::BlockWriter file(path.native());
    file.Create();
    file.Write(header);
    file.AppendPieces({count, kCapacity, [&](std::size_t i, std::span<char> room) {
                         const std::string text = piece(i);
                         std::memcpy(room.data(), text.data(), text.size());
                         return text.size();
                       }});
    file.Write("end\n");
    file.Close();
    EXPECT_EQ(testing_support::ReadFile(path), expected);
  }
}

}  // namespace
