// The image data read ahead of the inflating, on a thread as the fast path
// runs it: chunks of a few bytes gathered into whole slots, failures that
// count only where the inflating needs the data, and the stream left after
// the chunk that holds the last byte the inflating used.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <stop_token>
#include <thread>
#include <vector>

#include "png/fast/read_ahead.h"
#include "png/fast/slot_ring.h"
#include "png/stream/buffered_input.h"
#include "png/stream/byte_source.h"
#include "png/stream/fault.h"
#include "png/stream/idat_stream.h"
#include "tests/support/png_builder.h"

namespace {

using dotsmith::png::BufferedInput;
using dotsmith::png::Fault;
using dotsmith::png::FaultKind;
using dotsmith::png::IdatStream;
using dotsmith::png::MemorySource;
using dotsmith::png::ReadAhead;
using dotsmith::png::SlotRing;
using testing_support::Bytes;
using testing_support::PngBuilder;

// The byte at `offset` of the test stream: its period is no divisor of a slot.
std::uint8_t StreamByte(std::uint64_t offset) {
  return static_cast<std::uint8_t>(offset * 7U + offset / 4099U);
}

bool IsStreamAt(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != StreamByte(offset + i)) return false;
  }
  return true;
}

// IDAT chunks of the given sizes, the one at `damaged` failing its check value, then IEND.
Bytes FileOfChunks(const std::vector<std::size_t>& sizes, std::size_t damaged = SIZE_MAX) {
  PngBuilder builder;
  std::uint64_t offset = 0;
  for (std::size_t chunk = 0; chunk < sizes.size(); ++chunk) {
    Bytes data(sizes[chunk]);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = StreamByte(offset + i);
    offset += data.size();
    if (chunk == damaged) {
      builder.ChunkWithCrc("IDAT", data, 0);
    } else {
      builder.Chunk("IDAT", data);
    }
  }
  builder.End();
  return builder.Data();
}

// The input positioned after the first chunk's length and type, as the reader leaves it.
std::uint32_t OpenFirstChunk(BufferedInput& input) {
  std::array<std::uint8_t, 16> start{};
  EXPECT_EQ(input.Read(start), start.size());
  return (std::uint32_t{start[8]} << 24U) | (std::uint32_t{start[9]} << 16U) | (std::uint32_t{start[10]} << 8U) |
         start[11];
}

// A file read ahead on a thread of its own, as the fast path does, with no checker taking pieces.
struct ReadingAhead {
  explicit ReadingAhead(Bytes bytes) : file(std::move(bytes)) { ring.Leave(ReadAhead::kChecker); }

  // Takes pieces, each checked, until more than `bytes` are taken in all.
  void Take(std::uint64_t bytes) {
    while (taken <= bytes) {
      const auto piece = readAhead.NextPiece();
      if (piece.empty()) break;
      EXPECT_TRUE(IsStreamAt(piece, taken));
      taken += piece.size();
      lastPiece = piece.size();
      ++pieces;
    }
  }
  void StopReading() {
    reading.request_stop();
    reading.join();
  }

  Bytes file;
  MemorySource source{file};
  BufferedInput input{source};
  IdatStream stream{input, OpenFirstChunk(input)};
  SlotRing ring{ReadAhead::kSlots, ReadAhead::kSlotSize, ReadAhead::kReaders};
  ReadAhead readAhead{stream, ring};
  std::jthread reading{[this](const std::stop_token& stop) { readAhead.Read(stop); }};
  std::uint64_t taken = 0;
  std::size_t lastPiece = 0;
  std::size_t pieces = 0;
};

TEST(ReadAhead, ChunksOfAFewBytesComeInWholeSlots) {
  std::vector<std::size_t> sizes;
  std::size_t total = 0;
  for (std::size_t chunk = 0; total < 3 * ReadAhead::kSlotSize + 1000; ++chunk) {
    sizes.push_back(1 + chunk % 4);
    total += sizes.back();
  }
  ReadingAhead reading(FileOfChunks(sizes));
  reading.Take(total - 1);  // all of them: beyond, the end of the image data would fail
  EXPECT_EQ(reading.taken, total);
  EXPECT_EQ(reading.pieces, 4U);  // three whole slots and the rest
}

TEST(ReadAhead, AFailureCountsOnlyWhereTheDataIsNeeded) {
  constexpr std::size_t kChunk = 70000;
  ReadingAhead reading(FileOfChunks({kChunk, kChunk, kChunk, kChunk, kChunk, kChunk}, 4));
  try {
    reading.Take(UINT64_MAX - 1);
    ADD_FAILURE() << "no failure";
  } catch (const Fault& fault) {
    EXPECT_EQ(fault.kind, FaultKind::InvalidCrc);
  }
  // Every byte of the damaged chunk was delivered first; its check value
  // fails on the way to the next chunk.
  EXPECT_EQ(reading.taken, 5 * kChunk);
}

TEST(ReadAhead, FinishingLeavesTheStreamAfterTheChunkOfTheLastByteUsed) {
  constexpr std::size_t kChunk = 70000;
  static_assert(2 * kChunk > ReadAhead::kSlotSize);  // the first slot ends in the second chunk
  struct Case {
    const char* name;
    std::size_t used;  // bytes of the first slot the inflating used
    std::uint8_t nextChunk;
  };
  const Case cases[] = {
      {"the first chunk used up", kChunk, 1},
      {"a byte into the second", kChunk + 1, 2},
      {"the whole slot", ReadAhead::kSlotSize, 2},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // The third chunk fails its check value: read ahead, it must not count.
    ReadingAhead reading(FileOfChunks({kChunk, kChunk, kChunk, kChunk}, 2));
    reading.Take(0);
    ASSERT_EQ(reading.lastPiece, ReadAhead::kSlotSize);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the reading meets the damaged chunk
    reading.StopReading();
    EXPECT_NO_THROW(reading.readAhead.FinishAfterRows(ReadAhead::kSlotSize - test.used));
    // What follows is the header of the chunk after the one finished.
    std::array<std::uint8_t, 8> next{};
    ASSERT_EQ(reading.input.Read(next), next.size());
    EXPECT_EQ(Bytes(next.begin(), next.end()), Bytes({0, 1, 0x11, 0x70, 'I', 'D', 'A', 'T'}));
    const std::size_t chunkStart = 8 + test.nextChunk * (kChunk + 12);
    EXPECT_EQ(reading.input.Position(), chunkStart + 8);
  }
}

}  // namespace
