// The ring of slots between the fast path's threads: every reader takes every
// slot in order and finds it as written, although the slots go round many
// times, while it holds it (two at a time, as the unfiltering does); a
// writer that waits for the slowest reader, a reader that leaves and no
// longer holds it back, and waits that end when their stop is requested.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <thread>

#include "png/fast/slot_ring.h"

namespace {

using dotsmith::png::SlotRing;

std::uint8_t Mark(std::uint64_t number, std::size_t at) {
  return static_cast<std::uint8_t>(number * 31U + at);
}

bool Marked(std::span<const std::uint8_t> bytes, std::uint64_t number) {
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (bytes[at] != Mark(number, at)) return false;
  }
  return true;
}

TEST(SlotRing, EveryReaderTakesEverySlotInOrderAsWrittenWhileItHoldsIt) {
  constexpr std::size_t kCount = 4;
  static constexpr std::size_t kSize = 64;
  static constexpr std::uint64_t kPublished = 3000;
  SlotRing ring(kCount, kSize, 2);
  std::jthread writer([&ring](const std::stop_token& stop) {
    for (std::uint64_t number = 0; number < kPublished; ++number) {
      const auto slot = ring.Acquire(stop);
      ASSERT_TRUE(slot.has_value());
      ASSERT_EQ(slot->bytes.size(), kSize);
      const std::size_t filled = 1 + number % kSize;
      for (std::size_t at = 0; at < filled; ++at) slot->bytes[at] = Mark(number, at);
      ring.Publish(*slot, filled);
    }
    ring.Close();
  });
  // A quick reader and a slow one, each holding the slot before until the
  // next one is taken, and checking it once more then.
  const auto read = [&ring](std::size_t reader, bool slow) {
    std::optional<SlotRing::Slot> before;
    std::uint64_t number = 0;
    while (const auto slot = ring.Take(reader, {})) {
      if (slow && number % 64 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      EXPECT_EQ(slot->bytes.size(), 1 + number % kSize) << "reader " << reader;
      EXPECT_TRUE(Marked(slot->bytes, number)) << "reader " << reader << ", slot " << number;
      if (before) {
        EXPECT_TRUE(Marked(before->bytes, number - 1)) << "reader " << reader << ", slot " << number - 1;
        ring.Release(reader, before->index);
      }
      before = slot;
      ++number;
    }
    EXPECT_EQ(number, kPublished) << "reader " << reader;
  };
  std::jthread slowReader(read, 1, true);
  read(0, false);
}

TEST(SlotRing, TheWriterWaitsForTheSlowestReaderAndNotForOneThatLeft) {
  SlotRing ring(2, 8, 2);
  for (int i = 0; i < 2; ++i) ring.Publish(*ring.Acquire({}), 8);
  const auto first = ring.Take(0, {});
  ASSERT_TRUE(first.has_value());
  ring.Release(0, first->index);
  // Reader 1 has not taken the first slot: the writer waits for it until it leaves.
  std::jthread leaving([&ring] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ring.Leave(1);
  });
  const auto again = ring.Acquire({});
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->index, first->index);
  ring.Publish(*again, 8);
  // Once every reader has left, nobody reads: the writer is told at once.
  ring.Leave(0);
  EXPECT_FALSE(ring.Acquire({}).has_value());
  EXPECT_FALSE(ring.Take(1, {}).has_value());
}

TEST(SlotRing, AWaitEndsWhenItsStopIsRequested) {
  SlotRing ring(1, 8, 1);
  ring.Publish(*ring.Acquire({}), 8);
  std::stop_source writerStop;
  std::jthread writer([&ring, token = writerStop.get_token()] { EXPECT_FALSE(ring.Acquire(token).has_value()); });
  std::stop_source readerStop;
  ASSERT_TRUE(ring.Take(0, readerStop.get_token()).has_value());
  std::jthread reader([&ring, token = readerStop.get_token()] { EXPECT_FALSE(ring.Take(0, token).has_value()); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  writerStop.request_stop();
  readerStop.request_stop();
  writer.join();
  reader.join();
  // Closed, a reader takes what is left, then nothing, without waiting.
  SlotRing closed(2, 8, 1);
  closed.Publish(*closed.Acquire({}), 3);
  closed.Close();
  EXPECT_EQ(closed.Take(0, {})->bytes.size(), 3U);
  EXPECT_FALSE(closed.Take(0, {}).has_value());
}

}  // namespace
