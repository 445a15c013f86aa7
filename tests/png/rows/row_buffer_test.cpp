// The row buffer: rows of two passes fed in pieces of every size through
// buffers of every size; each row must come out whole and in order, with
// the row above it as it was left (unfiltered in place), although the
// buffer moved on in between.
#include "png/rows/row_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using dotsmith::png::RowBuffer;

Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t count) {
  return {bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

TEST(RowBuffer, RowsAndTheRowsAboveSurviveEveryRefill) {
  // Pass 1: 7 rows of 5 bytes; pass 2: 4 rows of 9 bytes (filter byte included).
  const std::vector<std::pair<std::size_t, unsigned>> passes{{5, 7}, {9, 4}};
  Bytes data;
  for (const auto& [length, rows] : passes) {
    for (std::size_t i = 0; i < length * rows; ++i) data.push_back(static_cast<std::uint8_t>(data.size() * 37 + 11));
  }
  for (const std::size_t bufferSize :
       {std::size_t{1}, std::size_t{19}, std::size_t{23}, std::size_t{64}, data.size()}) {
    for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{4}, std::size_t{13}, std::size_t{1000}}) {
      SCOPED_TRACE(testing::Message() << "buffer " << bufferSize << ", pieces of " << pieceSize);
      RowBuffer buffer(bufferSize, 9, data.size());
      std::size_t fed = 0;
      std::size_t taken = 0;
      for (const auto& [length, rows] : passes) {
        buffer.StartPass();
        Bytes above(length - 1, 0);
        for (unsigned row = 0; row < rows;) {
          if (const auto next = buffer.NextRow(length)) {
            EXPECT_EQ(next->filter, data[taken]);
            EXPECT_TRUE(std::ranges::equal(next->data, Slice(data, taken + 1, length - 1)));
            EXPECT_TRUE(std::ranges::equal(next->prior, above));
            // As unfiltering does, change the row in place: the next row's prior is what it became.
            for (std::uint8_t& byte : next->data) byte = static_cast<std::uint8_t>(byte ^ 0x5A);
            above.assign(next->data.begin(), next->data.end());
            taken += length;
            ++row;
            continue;
          }
          buffer.MakeRoom(length);
          const auto room = buffer.FreeRoom();
          ASSERT_FALSE(room.empty());
          ASSERT_LE(room.size(), data.size() - fed);  // never room beyond the last row
          const std::size_t count = std::min(room.size(), pieceSize);
          std::memcpy(room.data(), data.data() + fed, count);
          buffer.Fill(count);
          fed += count;
        }
      }
      EXPECT_EQ(taken, data.size());
    }
  }
}

}  // namespace
