// Writes the deflate checker target's seeds into the folder given: zlib
// streams of image-like data at several levels and strategies, in blocks of
// every size down to a dynamic block for every 256 bytes, after empty fixed
// blocks, and one that zlib refuses; each after the four bytes that choose
// the limit and the pieces.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/deflate_writer.h"
#include "tests/support/image_like.h"
#include "tests/support/png_builder.h"

namespace {

using testing_support::Bytes;

// zlib's raw deflate of `data`, its blocks ended every `every` bytes.
Bytes RawDeflate(const Bytes& data, int level, int strategy, std::size_t every) {
  return testing_support::CompressInBlocks(data, level, strategy, -15, Z_BLOCK, every);
}

// A zlib header, `emptyBlocks` fixed blocks of nothing (ten bits each, in
// fours to end on a byte), then `deflated`.
Bytes ZlibStream(std::size_t emptyBlocks, const Bytes& deflated) {
  testing_support::BitWriter bits;
  for (std::size_t block = 0; block < emptyBlocks / 4 * 4; ++block) {
    bits.Put(0, 1);
    bits.Put(1, 2);
    bits.PutCode(0, 7);
  }
  Bytes stream = bits.Stream();
  stream.insert(stream.end(), deflated.begin(), deflated.end());
  return stream;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_checker_seeds FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  std::vector<Bytes> streams;
  for (const std::size_t size : {std::size_t{300}, std::size_t{20000}, std::size_t{200000}}) {
    const Bytes data = testing_support::ImageLike(size);
    for (const int level : {1, 6, 9})
      for (const int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE})
        streams.push_back(ZlibStream(0, RawDeflate(data, level, strategy, size)));
    for (const std::size_t every : {std::size_t{61}, std::size_t{256}, std::size_t{4093}})
      streams.push_back(ZlibStream(0, RawDeflate(data, 1, Z_DEFAULT_STRATEGY, every)));
    streams.push_back(ZlibStream(4000, RawDeflate(data, 6, Z_DEFAULT_STRATEGY, size)));
  }
  streams.push_back(testing_support::ZerosWithIncompleteDistanceCode(40000));
  for (std::size_t i = 0; i < streams.size(); ++i) {
    // Limits from a few bytes to beyond the stream's end; pieces of 65535 bytes, or of every size.
    const auto limit = static_cast<std::uint32_t>(1 + i * 7919 % 65536);
    Bytes seed = {static_cast<std::uint8_t>(i % 3 == 0 ? 0 : i), static_cast<std::uint8_t>(i * 32 % 256),
                  static_cast<std::uint8_t>(limit & 0xFFU), static_cast<std::uint8_t>(limit >> 8U)};
    seed.insert(seed.end(), streams[i].begin(), streams[i].end());
    std::ofstream(folder / ("seed-" + std::to_string(i)), std::ios::binary)
        .write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
  }
  return 0;
}
