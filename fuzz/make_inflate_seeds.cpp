// Writes the differential inflate target's seeds into the folder given: zlib
// streams of several kinds of image-like data at every strategy, each after
// the four bytes that choose how the stream is fed.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/png_builder.h"

namespace {

std::vector<std::uint8_t> Content(int kind, std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 1103515245U + 12345U;
    switch (kind) {
      case 0:  // noise over a gradient, as a photo's filtered rows
        bytes[i] = static_cast<std::uint8_t>((i / 3) % 256 / 4 + (state >> 28U));
        break;
      case 1:  // long runs, as line art
        bytes[i] = (i / 97) % 5 == 0 ? std::uint8_t{0xFF} : std::uint8_t{0};
        break;
      case 2:  // noise
        bytes[i] = static_cast<std::uint8_t>(state >> 24U);
        break;
      default:  // all zero
        break;
    }
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_inflate_seeds FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  int count = 0;
  for (int kind = 0; kind < 4; ++kind) {
    for (const std::size_t size : {std::size_t{40}, std::size_t{3000}, std::size_t{60000}}) {
      const auto content = Content(kind, size);
      for (const int level : {0, 1, 6, 9}) {
        for (const int strategy : strategies) {
          for (const int windowBits : {15, 10}) {
            for (const bool dictionary : {false, true}) {
              if ((windowBits != 15 || dictionary) && (level != 6 || strategy != Z_DEFAULT_STRATEGY)) continue;
              const auto stream = testing_support::Compress(
                  content, level, strategy, windowBits,
                  dictionary ? testing_support::Bytes{'i', 'm', 'a', 'g', 'e'} : testing_support::Bytes{});
              const auto limit = static_cast<std::uint32_t>(size - 1);
              std::vector<std::uint8_t> seed = {
                  static_cast<std::uint8_t>(count % 3 == 0 ? 0 : count), static_cast<std::uint8_t>(count % 6),
                  static_cast<std::uint8_t>(limit & 0xFFU), static_cast<std::uint8_t>(limit >> 8U)};
              seed.insert(seed.end(), stream.begin(), stream.end());
              std::ofstream(folder / ("seed-" + std::to_string(count++)), std::ios::binary)
                  .write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
            }
          }
        }
      }
    }
  }
  return 0;
}
