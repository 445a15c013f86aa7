#include "dotsmith/text/c_array_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <new>
#include <vector>

namespace {

std::string Block(std::size_t count, std::uint8_t value = 0) {
  std::string text;
  dotsmith::AppendRowBlock(std::vector<std::uint8_t>(count, value), text);
  return text;
}

std::string Values(std::size_t count, std::string_view value = "0x00") {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += ", ";
    text += value;
  }
  return text;
}

TEST(CArrayText, HeaderLines) {
  EXPECT_EQ(dotsmith::SizeLine(16, 2), "// size: 16x2\r\n");
  EXPECT_EQ(dotsmith::DeclarationLine("logo", 4), "unsigned char logo[4] = {\r\n");
  EXPECT_EQ(dotsmith::DeclarationLine("", 0), "unsigned char [0] = {\r\n");
  // The count is exact beyond the signed 32-bit range.
  EXPECT_EQ(dotsmith::DeclarationLine("big", 8191ULL * 65535ULL), "unsigned char big[536797185] = {\r\n");
}

TEST(CArrayText, RowBlockLayout) {
  struct Case {
    std::size_t count;
    std::string text;
  };
  const Case cases[] = {
      {0, "\r\n"},
      {1, "0x00, \r\n"},
      {2, "0x00, 0x00, \r\n"},
      {32, Values(32) + ",\r\n\r\n"},
      {33, Values(32) + ",\r\n0x00, \r\n"},
      {64, Values(32) + ",\r\n" + Values(32) + ",\r\n\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Block(c.count), c.text) << c.count;
}

TEST(CArrayText, ValuesAreTwoUpperCaseHexDigits) {
  std::string text;
  dotsmith::AppendRowBlock(std::vector<std::uint8_t>{0xC1, 0x0F, 0xFF, 0x08, 0xA0}, text);
  EXPECT_EQ(text, "0xC1, 0x0F, 0xFF, 0x08, 0xA0, \r\n");
}

// Values from all over the range, at every place of a line and of the
// groups of values formatted together, in rows of every length up to three lines.
TEST(CArrayText, RowBlocksOfEveryLength) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  for (std::size_t count = 0; count <= 3 * dotsmith::kValuesPerLine + 9; ++count) {
    for (std::size_t first = 0; first < 256; first += 13) {
      std::vector<std::uint8_t> values(count);
      std::string expected;
      for (std::size_t i = 0; i < count; ++i) {
        values[i] = static_cast<std::uint8_t>(first + i * 7);
        expected += {'0', 'x', kDigits[values[i] >> 4U], kDigits[values[i] & 15U]};
        expected += (i + 1) % dotsmith::kValuesPerLine == 0 ? ",\r\n" : ", ";
      }
      // After ", " or after a full line's break, which leaves an empty line.
      expected += "\r\n";
      std::string text;
      dotsmith::AppendRowBlock(values, text);
      ASSERT_EQ(text, expected) << count << " values from " << first;
    }
  }
}

// A row too long for its text to be addressed is refused, not sized short.
TEST(CArrayText, RowBlockCapacityRefusesACountItCannotSize) {
  const std::size_t most = std::numeric_limits<std::size_t>::max();
  EXPECT_THROW((void)dotsmith::RowBlockCapacity(most / 6), std::bad_alloc);
  EXPECT_THROW((void)dotsmith::RowBlockCapacity(most), std::bad_alloc);
  EXPECT_EQ(dotsmith::RowBlockCapacity(33), 33 * 6 + 2 * 2 + 2);
}

}  // namespace
