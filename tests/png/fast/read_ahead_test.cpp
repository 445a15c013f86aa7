// The image data read ahead of the inflating: a ring of pieces that two
// readers take at their own pace, in order and unchanged although the slots
// are written again (the piece a reader holds included); a writer that waits
// for the slowest reader and returns when stopped; and the reading thread,
// whose failures count only where the inflating needs the data, and which
// leaves the stream where the inflating stopped.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <thread>
#include <vector>

#include "png/fast/piece_ring.h"
#include "png/fast/read_ahead.h"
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
using dotsmith::png::PieceRing;
using dotsmith::png::ReadAhead;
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

TEST(PieceRing, EachReaderGetsEveryPieceInOrderAndUnchanged) {
  static constexpr std::uint64_t kTotal = std::uint64_t{24} << 20;  // the ring goes round six times
  PieceRing ring(2);
  std::jthread writer([&ring] {
    std::uint64_t written = 0;
    std::vector<std::uint8_t> outside(PieceRing::kSlotSize + 3000);
    for (unsigned n = 0; written < kTotal; ++n) {
      // In place, and copied from elsewhere, larger than a slot at times.
      const std::size_t size =
          std::min<std::uint64_t>(n % 3 == 2 ? outside.size() : 1 + (n * 7919U) % 70000U, kTotal - written);
      if (n % 3 == 0) {
        const auto room = ring.Room();
        const std::size_t count = std::min(size, room.size());
        for (std::size_t i = 0; i < count; ++i) room[i] = StreamByte(written + i);
        ring.Add(room.first(count));
        written += count;
      } else {
        for (std::size_t i = 0; i < size; ++i) outside[i] = StreamByte(written + i);
        ring.Add(std::span(outside).first(size));
        written += size;
      }
    }
    ring.Close();
  });
  // A quick reader and a slow one: each checks the piece it holds once more
  // just before taking the next one, while the writer is ahead.
  const auto read = [&ring](std::size_t reader, bool slow) {
    std::uint64_t offset = 0;
    std::span<const std::uint8_t> held;
    std::uint64_t heldAt = 0;
    unsigned n = 0;
    while (true) {
      if (slow && n++ % 16 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      EXPECT_TRUE(IsStreamAt(held, heldAt)) << "reader " << reader << " at " << heldAt;
      const auto piece = ring.Next(reader);
      if (piece.empty()) break;
      EXPECT_TRUE(IsStreamAt(piece, offset)) << "reader " << reader << " at " << offset;
      held = piece;
      heldAt = offset;
      offset += piece.size();
    }
    EXPECT_EQ(offset, kTotal) << "reader " << reader;
  };
  std::jthread slowReader(read, 1, true);
  read(0, false);
}

TEST(PieceRing, StoppingWakesTheWaitingAndALeftReaderHoldsNothingBack) {
  PieceRing ring(2);
  for (std::size_t slot = 0; slot < PieceRing::kSlots; ++slot) ring.Add(ring.Room());
  // Every slot is full and both readers hold the first.
  std::jthread waiting([&ring] { EXPECT_FALSE(ring.Room().empty()); });
  ring.Leave(1);
  EXPECT_FALSE(ring.Next(0).empty());
  EXPECT_FALSE(ring.Next(0).empty());  // reader 0 moves on to the second slot: the first is free
  waiting.join();
  ring.Add(ring.Room());
  std::jthread stopped([&ring] { EXPECT_TRUE(ring.Room().empty()); });  // the second slot is still held
  ring.StopWriting();
  stopped.join();
  PieceRing empty(1);
  std::jthread reader([&empty] { EXPECT_TRUE(empty.Next(0).empty()); });
  empty.StopReading();
}

// IDAT chunks of 70000 bytes each, the fifth failing its check value, then IEND.
constexpr std::size_t kChunk = 70000;
constexpr std::size_t kGoodChunks = 4;

Bytes ChunkData(std::size_t chunk) {
  Bytes data(kChunk);
  for (std::size_t i = 0; i < kChunk; ++i) data[i] = StreamByte(chunk * kChunk + i);
  return data;
}

Bytes FileWithADamagedChunk() {
  PngBuilder builder;
  for (std::size_t chunk = 0; chunk < kGoodChunks; ++chunk) builder.Chunk("IDAT", ChunkData(chunk));
  builder.ChunkWithCrc("IDAT", ChunkData(kGoodChunks), 0).End();
  return builder.Data();
}

// The input positioned after the first chunk's length and type, as the reader leaves it.
std::uint32_t OpenFirstChunk(BufferedInput& input) {
  std::array<std::uint8_t, 16> start{};
  EXPECT_EQ(input.Read(start), start.size());
  return (std::uint32_t{start[8]} << 24U) | (std::uint32_t{start[9]} << 16U) | (std::uint32_t{start[10]} << 8U) |
         start[11];
}

// The damaged file read ahead, as the decoder does, with no checker taking pieces.
struct ReadingAhead {
  ReadingAhead() { ring.Leave(ReadAhead::kChecker); }

  // Takes pieces, each checked, until more than `bytes` are taken in all.
  void Take(std::uint64_t bytes) {
    while (taken <= bytes) {
      const auto piece = readAhead.NextPiece();
      if (piece.empty()) break;
      EXPECT_TRUE(IsStreamAt(piece, taken));
      taken += piece.size();
    }
  }

  Bytes file = FileWithADamagedChunk();
  MemorySource source{file};
  BufferedInput input{source};
  IdatStream stream{input, OpenFirstChunk(input)};
  PieceRing ring{ReadAhead::kReaders};
  ReadAhead readAhead{stream, ring};
  std::uint64_t taken = 0;
};

TEST(ReadAhead, FinishingLeavesTheStreamAfterTheChunkOfTheLastPieceTaken) {
  ReadingAhead reading;
  // Into the second chunk, while the thread reads on to the damaged one.
  reading.Take(kChunk);
  EXPECT_GT(reading.taken, kChunk);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_NO_THROW(reading.readAhead.Finish());
  // What follows is the third chunk's header.
  std::array<std::uint8_t, 8> next{};
  ASSERT_EQ(reading.input.Read(next), next.size());
  EXPECT_EQ(Bytes(next.begin(), next.end()), Bytes({0, 1, 0x11, 0x70, 'I', 'D', 'A', 'T'}));
}

TEST(ReadAhead, AFailureCountsOnlyWhereTheDataIsNeeded) {
  ReadingAhead reading;
  try {
    reading.Take(UINT64_MAX - 1);
    ADD_FAILURE() << "no failure";
  } catch (const Fault& fault) {
    EXPECT_EQ(fault.kind, FaultKind::InvalidCrc);
  }
  // Every byte of the damaged chunk was delivered first; its check value
  // fails on the way to the next chunk.
  EXPECT_EQ(reading.taken, (kGoodChunks + 1) * kChunk);
}

}  // namespace
