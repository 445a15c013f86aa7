// A chunk's declared length plus one byte must be obtainable before the
// chunk is read, although the reader streams it and keeps only its first
// bytes: what the system could give decides, not a fixed bound.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "platform/platform.h"
#include "png/stream/byte_source.h"
#include "tests/support/decoding.h"
#include "tests/support/png_builder.h"

namespace {

using testing_support::Bytes;
using testing_support::PngBuilder;

const std::string kOutOfMemory = "EOutOfMemory: Out of memory";
const std::string kInvalidCrc =
    "EPngInvalidCRC: This \"Portable Network Graphics\" image is not valid because it contains invalid pieces of "
    "data (crc error)";

PngBuilder WithHeader() {
  return std::move(PngBuilder().Header(8, 1, 8, 0));
}
Bytes Rows() {
  return testing_support::Compress(Bytes(9, 0));
}

TEST(ChunkMemory, AsksForTheDeclaredLengthPlusOne) {
  const Bytes file = WithHeader().Chunk("tEXt", Bytes(100, 'a')).ImageData(Rows()).End().Data();
  const auto upTo101 = [](std::uint64_t bytes) noexcept { return bytes <= 101; };
  const auto upTo100 = [](std::uint64_t bytes) noexcept { return bytes <= 100; };
  EXPECT_EQ(testing_support::DecodeVerdict(file, upTo101), testing_support::kNoFailure);
  EXPECT_EQ(testing_support::DecodeVerdict(file, upTo100), kOutOfMemory);
}

// Lengths that a 32-bit process can never obtain in one block, in a file
// that holds a few bytes of them; a 64-bit process can reserve them, so the
// file ends inside the chunk's data.
TEST(ChunkMemory, LengthsBeyondA32BitAddressSpace) {
  for (const std::uint32_t length : {0x60000000U, 0x7FFFFFF0U, 0xFFFFFFFFU}) {
    const Bytes file = WithHeader().Raw(testing_support::BigEndian32(length)).Raw({'t', 'E', 'X', 't', 1, 2}).Data();
    EXPECT_EQ(testing_support::DecodeVerdict(file), sizeof(void*) == 4 ? kOutOfMemory : kInvalidCrc) << length;
  }
}

// A file whose tEXt chunk carries `length` zero bytes, made as it is read.
class LongTextChunkFile final : public dotsmith::png::ByteSource {
public:
  explicit LongTextChunkFile(std::uint64_t length) : zeros_(length) {
    Bytes head = WithHeader().Data();
    const Bytes size = testing_support::BigEndian32(static_cast<std::uint32_t>(length));
    head.insert(head.end(), size.begin(), size.end());
    head.insert(head.end(), {'t', 'E', 'X', 't'});
    head_ = head;
    // The check value of the type and the zeros, composed from one block's.
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    const Bytes block(kBlock, 0);
    const uLong blockCrc = crc32(0, block.data(), static_cast<uInt>(block.size()));
    uLong crc = crc32(0, head_.data() + head_.size() - 4, 4);
    for (std::uint64_t done = 0; done < length; done += kBlock) crc = crc32_combine(crc, blockCrc, kBlock);
    tail_ = testing_support::BigEndian32(static_cast<std::uint32_t>(crc));
    const Bytes rest = PngBuilder().ImageData(Rows()).End().Data();
    tail_.insert(tail_.end(), rest.begin() + 8, rest.end());  // without the signature
  }

  std::size_t Read(std::span<std::uint8_t> buffer) override {
    std::size_t filled = Copy(head_, headRead_, buffer);
    while (filled < buffer.size() && zeros_ > 0) {
      const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(zeros_, buffer.size() - filled));
      std::memset(buffer.data() + filled, 0, count);
      zeros_ -= count;
      filled += count;
    }
    if (zeros_ == 0) filled += Copy(tail_, tailRead_, buffer.subspan(filled));
    return filled;
  }
  // An indexed image with a late palette would be read again; this one is grey.
  bool Seek(std::uint64_t) override { return false; }

private:
  static std::size_t Copy(const Bytes& from, std::size_t& done, std::span<std::uint8_t> to) {
    const std::size_t count = std::min(from.size() - done, to.size());
    std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(done), count, to.begin());
    done += count;
    return count;
  }

  Bytes head_;
  std::size_t headRead_ = 0;
  std::uint64_t zeros_;
  Bytes tail_;
  std::size_t tailRead_ = 0;
};

TEST(ChunkMemory, ThreeGigabyteChunkIsStreamedToItsCheckValue) {
  if (sizeof(void*) == 4) GTEST_SKIP() << "a 32-bit process cannot obtain 3 GiB: that chunk fails as out of memory";
  LongTextChunkFile file(std::uint64_t{3} << 30);
  const dotsmith::png::BitImage image = dotsmith::png::ReadPng(file, platform::CanReserveAddressSpace);
  EXPECT_EQ(testing_support::BitsOf(image), "00000000\n");
}

}  // namespace
