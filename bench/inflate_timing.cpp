// Times inflating one PNG file's image data, alone: zlib, ISA-L, and the
// checker that follows the stream the way zlib judges it (what the fast
// inflater adds to ISA-L's time). Each decodes into a 256 KiB window that
// is reused, as the reader's decoder does, fed in pieces of 65535 bytes.
//   inflate_timing FILE.png|empty-fixed-blocks|small-dynamic-blocks [RUNS]
// The two names stand for streams made here that cost the checker most
// beside zlib: the rows of a 2047 x 2048 grey image (4 MiB, the fast path's
// smallest) after a million empty fixed-code blocks, or in dynamic blocks
// of 256 bytes of rows each.
#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "inflate/deflate_checker.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kWindow = std::size_t{1} << 18;
constexpr std::size_t kPiece = 65535;

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24U) | (std::uint32_t{p[1]} << 16U) | (std::uint32_t{p[2]} << 8U) | p[3];
}

// The image data of all IDAT chunks, joined.
Bytes ImageData(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const Bytes png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  Bytes data;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = BigEndian32(&png[at]);
    if (std::equal(png.begin() + static_cast<std::ptrdiff_t>(at + 4), png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                   "IDAT"))
      data.insert(data.end(), png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                  png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
    at += 12 + std::size_t{length};
  }
  return data;
}

std::uint64_t Zlib(const Bytes& data) {
  z_stream stream{};
  inflateInit(&stream);
  inflateValidate(&stream, 0);
  Bytes window(kWindow);
  std::uint64_t total = 0;
  std::size_t at = 0;
  int code = Z_OK;
  while (code == Z_OK) {
    if (stream.avail_in == 0) {
      const std::size_t piece = std::min(kPiece, data.size() - at);
      if (piece == 0) break;
      stream.next_in = const_cast<Bytef*>(data.data() + at);
      stream.avail_in = static_cast<uInt>(piece);
      at += piece;
    }
    stream.next_out = window.data();
    stream.avail_out = static_cast<uInt>(window.size());
    code = inflate(&stream, Z_NO_FLUSH);
    total += window.size() - stream.avail_out;
  }
  inflateEnd(&stream);
  return total;
}

std::uint64_t Isal(const Bytes& data) {
  auto state = std::make_unique<inflate_state>();
  isal_inflate_init(state.get());
  state->crc_flag = ISAL_DEFLATE;
  Bytes window(kWindow);
  std::uint64_t total = 0;
  std::size_t at = 2;  // after the zlib header
  while (state->block_state != ISAL_BLOCK_FINISH) {
    if (state->avail_in == 0) {
      const std::size_t piece = std::min(kPiece, data.size() - at);
      if (piece == 0) break;
      state->next_in = const_cast<std::uint8_t*>(data.data() + at);
      state->avail_in = static_cast<std::uint32_t>(piece);
      at += piece;
    }
    state->next_out = window.data();
    state->avail_out = static_cast<std::uint32_t>(window.size());
    if (isal_inflate(state.get()) != ISAL_DECOMP_OK) throw std::runtime_error("ISA-L refused the data");
    total += window.size() - state->avail_out;
  }
  return total;
}

std::uint64_t Checker(const Bytes& data) {
  dotsmith::inflate::DeflateChecker checker(~std::uint64_t{0});
  for (std::size_t at = 2; at < data.size(); at += kPiece)
    checker.Feed(std::span(data).subspan(at, std::min(kPiece, data.size() - at)));
  if (checker.Refused()) throw std::runtime_error("the checker refused the data");
  return checker.Vouched();
}

// The rows of a 2047 x 2048 grey image: filter byte 0, a gradient with noise.
Bytes GreyRows() {
  constexpr std::size_t kWidth = 2047;
  constexpr std::size_t kHeight = 2048;
  Bytes rows;
  rows.reserve((kWidth + 1) * kHeight);
  for (std::size_t y = 0; y < kHeight; ++y) {
    rows.push_back(0);
    for (std::size_t x = 0; x < kWidth; ++x)
      rows.push_back(static_cast<std::uint8_t>((x * 3 + y) / 5 + ((x * 7919 + y * 104729) >> 7U) % 9));
  }
  return rows;
}

// A zlib stream of `rows`: the header, `emptyFixedBlocks` fixed-code blocks
// of nothing but their end (ten bits each), then zlib's level-`level`
// deflate of the rows with a block ended after every `every` bytes of them.
Bytes ZlibStream(const Bytes& rows, std::size_t emptyFixedBlocks, int level, std::size_t every) {
  Bytes stream = {0x78, 0x01};
  // Each empty block is bit 0 (not the last), type 1 in the next two bits
  // and the seven zero bits of the end-of-block code; a multiple of four of
  // them fills whole bytes, where zlib's blocks take over.
  if (emptyFixedBlocks % 4 != 0) throw std::invalid_argument("empty blocks come in fours");
  stream.resize(2 + emptyFixedBlocks * 10 / 8);
  for (std::size_t block = 0; block < emptyFixedBlocks; ++block) {
    const std::size_t typeBit = 2 * 8 + block * 10 + 1;
    stream[typeBit / 8] = static_cast<std::uint8_t>(stream[typeBit / 8] | (1U << (typeBit % 8)));
  }
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  const std::size_t header = stream.size();
  stream.resize(header + deflateBound(&z, static_cast<uLong>(rows.size())) + rows.size() / every * 8);
  Bytes input = rows;  // zlib's interface takes the input as writable
  z.next_out = stream.data() + header;
  z.avail_out = static_cast<uInt>(stream.size() - header);
  for (std::size_t at = 0; at < input.size(); at += every) {
    z.next_in = input.data() + at;
    z.avail_in = static_cast<uInt>(std::min(every, input.size() - at));
    deflate(&z, at + every < input.size() ? Z_BLOCK : Z_FINISH);
  }
  stream.resize(header + z.total_out);
  deflateEnd(&z);
  const auto check = static_cast<std::uint32_t>(adler32(1, rows.data(), static_cast<uInt>(rows.size())));
  for (const unsigned shift : {24U, 16U, 8U, 0U}) stream.push_back(static_cast<std::uint8_t>(check >> shift));
  return stream;
}

Bytes Source(const std::string& name) {
  // zlib's level 1 gives each block of 256 bytes of these rows a dynamic code: 16381 of them.
  if (name == "empty-fixed-blocks") return ZlibStream(GreyRows(), 1000000, 6, ~std::size_t{0});
  if (name == "small-dynamic-blocks") return ZlibStream(GreyRows(), 0, 1, 256);
  return ImageData(name);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: inflate_timing FILE.png|empty-fixed-blocks|small-dynamic-blocks [RUNS]\n");
    return 2;
  }
  const Bytes data = Source(argv[1]);
  const int runs = argc > 2 ? std::stoi(argv[2]) : 5;
  const std::pair<const char*, std::function<std::uint64_t(const Bytes&)>> ways[] = {
      {"zlib", Zlib}, {"ISA-L", Isal}, {"checker", Checker}};
  for (const auto& [name, way] : ways) {
    std::vector<double> seconds;
    std::uint64_t bytes = 0;
    for (int run = 0; run < runs; ++run) {
      const auto start = std::chrono::steady_clock::now();
      bytes = way(data);
      seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("%-8s %.4f s  (%llu bytes out of %zu)\n", name, Median(seconds), static_cast<unsigned long long>(bytes),
                data.size());
  }
  return 0;
}
