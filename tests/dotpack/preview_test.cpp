// The terminal preview: two rows to a line of half blocks.
#include <gtest/gtest.h>

#include "dotpack/preview.h"
#include "tests/dotpack/row_collector.h"

namespace {

using dotpack_test::Bytes;

template <class Char>
std::vector<std::basic_string<Char>> Draw(std::uint32_t width, const std::vector<Bytes>& rows) {
  std::vector<std::basic_string<Char>> lines;
  dotpack::PreviewStage<Char> preview(width, [&lines](const std::basic_string<Char>& line) { lines.push_back(line); });
  for (const Bytes& row : rows) preview.Row(row);
  preview.Finish();
  return lines;
}

TEST(Preview, HalfBlocksTwoRowsToALine) {
  // Columns: both set, upper only, lower only, neither; a fifth row alone at the end.
  const std::vector<Bytes> rows{{0xC0}, {0xA0}, {0x00}, {0xF0}, {0x90}};
  EXPECT_EQ(Draw<char>(4, rows),
            (std::vector<std::string>{"\u2588\u2580\u2584 ", "\u2584\u2584\u2584\u2584", "\u2580  \u2580"}));
  EXPECT_EQ(Draw<wchar_t>(4, rows),
            (std::vector<std::wstring>{L"\u2588\u2580\u2584 ", L"\u2584\u2584\u2584\u2584", L"\u2580  \u2580"}));
}

}  // namespace
