// Writes the benchmark PNG images into a folder: photo-like truecolour
// (plain at two sizes, and Adam7), 16-bit truecolour with alpha, 1-bit line
// art, the all-black image at the size limit and a small indexed display
// bitmap; the shapes of file that once made the fast path slower than zlib
// alone (chunks of a few bytes, many small blocks, a million empty blocks);
// and photos and line art of the sizes around which the fast path starts.
// Rows are filtered with the usual "smallest sum of differences" choice, so
// the files carry the mix of filter types that real encoders produce.
#include <zlib.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void PutU32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// How the image data is laid out: IDAT chunks of 64 KiB, one deflate
// stream of zlib's own blocks; or shapes a reader may find hard.
struct Shape {
  std::vector<std::size_t> chunkSizes = {65536};  // taken in turn
  std::size_t blockEvery = 0;                     // end a block after so many bytes of rows (0: zlib chooses)
  std::size_t emptyBlocks = 0;                    // empty fixed blocks before the data
};

class PngWriter {
public:
  PngWriter(const std::string& path, std::uint32_t width, std::uint32_t height, int depth, int colourType,
            bool interlaced, const Bytes& palette = {}, Shape shape = {})
      : file_(std::fopen(path.c_str(), "wb")), shape_(std::move(shape)) {
    if (file_ == nullptr) throw std::runtime_error("cannot create " + path);
    static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::fwrite(kSignature, 1, sizeof kSignature, file_);
    Bytes header;
    PutU32(header, width);
    PutU32(header, height);
    for (const int field : {depth, colourType, 0, 0, interlaced ? 1 : 0})
      header.push_back(static_cast<std::uint8_t>(field));
    Chunk("IHDR", header);
    if (!palette.empty()) Chunk("PLTE", palette);
    // Empty blocks go before zlib's own: its raw stream, with the header and check value written here.
    const bool raw = shape_.emptyBlocks > 0;
    if (deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, raw ? -15 : 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw std::runtime_error("deflateInit");
    if (raw) WriteEmptyBlocks();
  }
  ~PngWriter() {
    deflateEnd(&stream_);
    if (file_ != nullptr) std::fclose(file_);
  }
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  // One filtered row: filter byte then data.
  void Row(const Bytes& row) {
    adler_ = adler32(adler_, row.data(), static_cast<uInt>(row.size()));
    for (std::size_t at = 0; at < row.size();) {
      const std::size_t step =
          shape_.blockEvery == 0 ? row.size() : std::min(row.size() - at, shape_.blockEvery - sinceBlock_);
      sinceBlock_ += step;
      const bool blockEnds = shape_.blockEvery != 0 && sinceBlock_ == shape_.blockEvery;
      Deflate(row.data() + at, step, blockEnds ? Z_BLOCK : Z_NO_FLUSH);
      if (blockEnds) sinceBlock_ = 0;
      at += step;
    }
  }

  void Finish() {
    Deflate(nullptr, 0, Z_FINISH);
    if (shape_.emptyBlocks > 0) {
      for (int shift = 24; shift >= 0; shift -= 8) pending_.push_back(static_cast<std::uint8_t>(adler_ >> shift));
    }
    WriteChunks(true);
    Chunk("IEND", {});
    if (std::fclose(file_) != 0) throw std::runtime_error("write failed");
    file_ = nullptr;
  }

private:
  // The zlib header, the empty fixed blocks (ten bits each: not final, type 1,
  // the end code), then an empty stored block to reach a byte boundary.
  void WriteEmptyBlocks() {
    pending_ = {0x78, 0x9C};
    std::uint32_t bits = 0;
    int count = 0;
    const auto put = [&](std::uint32_t value, int length) {
      bits |= value << count;
      count += length;
      while (count >= 8) {
        pending_.push_back(static_cast<std::uint8_t>(bits));
        bits >>= 8;
        count -= 8;
      }
    };
    for (std::size_t block = 0; block < shape_.emptyBlocks; ++block) put(0b0000000'01'0, 10);
    put(0, 3);
    if (count > 0) put(0, 8 - count);
    for (const std::uint8_t byte : {0x00, 0x00, 0xFF, 0xFF}) pending_.push_back(byte);
  }

  // IDAT chunks of the data so far, as long as the shape says: all of it, or
  // only while a chunk of any length is certain to be full. Erasing the front
  // a chunk at a time would take quadratic time for chunks of a few bytes.
  void WriteChunks(bool all) {
    std::size_t written = 0;
    while (all ? written < pending_.size() : pending_.size() - written >= kLongestChunk) {
      const std::size_t size =
          std::min(pending_.size() - written, shape_.chunkSizes[chunks_++ % shape_.chunkSizes.size()]);
      Chunk("IDAT", Bytes(pending_.begin() + static_cast<std::ptrdiff_t>(written),
                          pending_.begin() + static_cast<std::ptrdiff_t>(written + size)));
      written += size;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(written));
  }

  void Deflate(const std::uint8_t* data, std::size_t size, int flush) {
    stream_.next_in = const_cast<Bytef*>(data);
    stream_.avail_in = static_cast<uInt>(size);
    std::array<std::uint8_t, 1 << 16> buffer{};
    int code = Z_OK;
    do {
      stream_.next_out = buffer.data();
      stream_.avail_out = buffer.size();
      code = deflate(&stream_, flush);
      pending_.insert(pending_.end(), buffer.data(), buffer.data() + (buffer.size() - stream_.avail_out));
      WriteChunks(false);
    } while (stream_.avail_out == 0 || (flush == Z_FINISH && code != Z_STREAM_END));
  }

  void Chunk(const char* type, const Bytes& data) {
    Bytes head;
    PutU32(head, static_cast<std::uint32_t>(data.size()));
    for (int i = 0; i < 4; ++i) head.push_back(static_cast<std::uint8_t>(type[i]));
    Bytes tail;
    uLong crc = crc32(0, head.data() + 4, 4);
    if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));  // a null buffer restarts the CRC
    PutU32(tail, static_cast<std::uint32_t>(crc));
    std::fwrite(head.data(), 1, head.size(), file_);
    std::fwrite(data.data(), 1, data.size(), file_);
    std::fwrite(tail.data(), 1, tail.size(), file_);
  }

  static constexpr std::size_t kLongestChunk = 65536;

  std::FILE* file_;
  Shape shape_;
  z_stream stream_{};
  Bytes pending_;
  std::size_t chunks_ = 0;
  std::size_t sinceBlock_ = 0;  // bytes of rows since the last block ended
  uLong adler_ = adler32(0, nullptr, 0);
};

int PaethPredict(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Filters `row` against `prior` with each type and keeps the one whose
// bytes, read as signed, sum smallest.
Bytes FilterRow(const Bytes& row, const Bytes& prior, std::size_t bpp) {
  Bytes best;
  long bestSum = -1;
  Bytes out(row.size() + 1);
  for (int type = 0; type < 5; ++type) {
    out[0] = static_cast<std::uint8_t>(type);
    long sum = 0;
    for (std::size_t i = 0; i < row.size(); ++i) {
      const int a = i >= bpp ? row[i - bpp] : 0, b = prior[i], c = i >= bpp ? prior[i - bpp] : 0;
      int predicted = 0;
      switch (type) {
        case 1:
          predicted = a;
          break;
        case 2:
          predicted = b;
          break;
        case 3:
          predicted = (a + b) / 2;
          break;
        case 4:
          predicted = PaethPredict(a, b, c);
          break;
        default:
          break;
      }
      const auto v = static_cast<std::uint8_t>(row[i] - predicted);
      out[i + 1] = v;
      sum += v < 128 ? v : 256 - v;
    }
    if (bestSum < 0 || sum < bestSum) {
      bestSum = sum;
      best = out;
    }
  }
  return best;
}

std::uint32_t Hash(std::uint32_t x, std::uint32_t y) {
  std::uint32_t h = x * 0x9E3779B1U ^ (y + 0x7F4A7C15U) * 0x85EBCA77U;
  h ^= h >> 15;
  h *= 0xC2B2AE3DU;
  return h ^ (h >> 13);
}

// A smooth scene with texture and deep shadows (where all three channels are 0).
std::array<double, 3> Scene(std::uint32_t x, std::uint32_t y, std::uint32_t size) {
  const double u = x * 8192.0 / size, v = y * 8192.0 / size;
  const double light = std::sin(u / 900.0) * std::cos(v / 650.0) + 0.4 * std::sin((u + v) / 310.0);
  const std::uint32_t h = Hash(x, y);
  const double noise = ((h & 0xFF) - 127.5) / 127.5;
  if (light < -0.55) return {0, 0, 0};
  const double base = 0.5 + 0.35 * light + 0.04 * noise;
  return {base + 0.1 * std::sin(u / 170.0), base * 0.9 + 0.05 * std::cos(v / 230.0), base * 0.8 + 0.03 * noise};
}

std::uint8_t To8(double v) {
  return static_cast<std::uint8_t>(std::lround(std::fmin(std::fmax(v, 0.0), 1.0) * 255));
}

struct Pass {
  std::uint32_t x0, y0, dx, dy;
};
constexpr std::array<Pass, 7> kAdam7 = {
    {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};

// Writes an image whose pixels are `bytesPerPixel` bytes each, from `pixel(x, y, out)`.
void WriteBytePixels(const std::string& path, std::uint32_t size, int depth, int colourType, std::size_t bpp,
                     bool interlaced, const std::function<void(std::uint32_t, std::uint32_t, std::uint8_t*)>& pixel,
                     const Shape& shape = {}) {
  PngWriter png(path, size, size, depth, colourType, interlaced, {}, shape);
  const std::vector<Pass> passes =
      interlaced ? std::vector<Pass>(kAdam7.begin(), kAdam7.end()) : std::vector<Pass>{{0, 0, 1, 1}};
  for (const Pass& pass : passes) {
    if (pass.x0 >= size || pass.y0 >= size) continue;
    const std::uint32_t width = (size - pass.x0 + pass.dx - 1) / pass.dx;
    Bytes prior(width * bpp), row(width * bpp);
    for (std::uint32_t y = pass.y0; y < size; y += pass.dy) {
      for (std::uint32_t i = 0; i < width; ++i) pixel(pass.x0 + i * pass.dx, y, &row[i * bpp]);
      png.Row(FilterRow(row, prior, bpp));
      std::swap(row, prior);
    }
  }
  png.Finish();
}

void Photo(const std::string& path, std::uint32_t size, bool interlaced, const Shape& shape = {}) {
  WriteBytePixels(
      path, size, 8, 2, 3, interlaced,
      [size](std::uint32_t x, std::uint32_t y, std::uint8_t* out) {
        const auto c = Scene(x, y, size);
        for (int k = 0; k < 3; ++k) out[k] = To8(c[k]);
      },
      shape);
}

void DeepWithAlpha(const std::string& path, std::uint32_t size) {
  WriteBytePixels(path, size, 16, 6, 8, false, [size](std::uint32_t x, std::uint32_t y, std::uint8_t* out) {
    const auto c = Scene(x, y, size);
    for (int k = 0; k < 3; ++k) {
      // Shadows keep a little low-byte noise: only the high byte decides.
      const auto v = c[k] == 0 ? static_cast<std::uint16_t>(Hash(x, y) & 0xFF)
                               : static_cast<std::uint16_t>(std::lround(std::fmin(c[k], 1.0) * 65535));
      out[2 * k] = static_cast<std::uint8_t>(v >> 8);
      out[2 * k + 1] = static_cast<std::uint8_t>(v);
    }
    out[6] = static_cast<std::uint8_t>(x * 255 / size);
    out[7] = 0xFF;
  });
}

// Black lines on white: a grid, concentric circles and diagonals.
void LineArt(const std::string& path, std::uint32_t size) {
  PngWriter png(path, size, size, 1, 0, false);
  const std::size_t bytes = (size + 7) / 8;
  Bytes prior(bytes), row(bytes);
  auto black = [&](long x) {
    if (x >= 0 && x < static_cast<long>(size)) row[x / 8] = static_cast<std::uint8_t>(row[x / 8] & ~(0x80U >> (x % 8)));
  };
  const long centre = size / 2;
  for (std::uint32_t y = 0; y < size; ++y) {
    std::fill(row.begin(), row.end(), 0xFF);
    if (y % 97 < 3) std::fill(row.begin(), row.end(), 0x00);
    for (long x = 0; x < static_cast<long>(size); x += 131) black(x), black(x + 1);
    const long dy = static_cast<long>(y) - centre;
    for (long r = 300; r < centre; r += 411) {
      if (std::labs(dy) > r) continue;
      const long dx = std::lround(std::sqrt(static_cast<double>(r * r - dy * dy)));
      for (long t = -2; t <= 2; ++t) black(centre - dx + t), black(centre + dx + t);
    }
    for (long t = 0; t < 4; ++t)
      black(static_cast<long>(y) + t), black(static_cast<long>(size) - static_cast<long>(y) + t);
    png.Row(FilterRow(row, prior, 1));
    std::swap(row, prior);
  }
  png.Finish();
}

void AllBlack(const std::string& path, std::uint32_t width, std::uint32_t height) {
  PngWriter png(path, width, height, 1, 0, false);
  const Bytes row(1 + (width + 7) / 8, 0);
  for (std::uint32_t y = 0; y < height; ++y) png.Row(row);
  png.Finish();
}

// A 128 x 64 one-bit indexed bitmap as drawn for a small display: a frame
// and blocks of glyph-like dots, palette entry 0 black, 1 a light colour.
void DisplayBitmap(const std::string& path) {
  constexpr std::uint32_t kWidth = 128, kHeight = 64;
  PngWriter png(path, kWidth, kHeight, 1, 3, false, {0, 0, 0, 0xE0, 0xF0, 0xFF});
  Bytes prior(kWidth / 8), row(kWidth / 8);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t i = 0; i < row.size(); ++i) {
      const bool frame = y == 0 || y == kHeight - 1;
      row[i] = frame ? 0xFF : static_cast<std::uint8_t>(Hash(i, y / 2) & 0x7E);
    }
    row.front() |= 0x80;
    row.back() |= 0x01;
    png.Row(FilterRow(row, prior, 1));
    std::swap(row, prior);
  }
  png.Finish();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: %s FOLDER NAME\n  NAME: photo | photo-16k | photo-adam7 | rgba16 | lineart | black | "
                 "black-max | display\n"
                 "        | tiny-idat | small-blocks | empty-blocks | photo-SIDE | lineart-SIDE\n",
                 argv[0]);
    return 2;
  }
  const std::string folder = argv[1], name = argv[2];
  // "photo-N", "lineart-N": the image at N x N, for where the fast path starts.
  const auto sized = [&name](const char* prefix) -> std::uint32_t {
    const std::string start = std::string(prefix) + "-";
    return name.rfind(start, 0) == 0 ? static_cast<std::uint32_t>(std::stoul(name.substr(start.size()))) : 0;
  };
  try {
    if (name == "photo")
      Photo(folder + "/photo.png", 8192, false);
    else if (name == "photo-16k")
      Photo(folder + "/photo-16k.png", 16384, false);  // where two readings of the colours showed most
    else if (name == "photo-adam7")
      Photo(folder + "/photo-adam7.png", 8192, true);
    else if (name == "rgba16")
      DeepWithAlpha(folder + "/rgba16.png", 4096);
    else if (name == "lineart")
      LineArt(folder + "/lineart.png", 16384);
    else if (name == "black")
      AllBlack(folder + "/black.png", 65528, 65535);
    else if (name == "black-max")
      AllBlack(folder + "/black-max.png", 65535, 65535);  // dotpack's memory bound is stated at this size
    else if (name == "display")
      DisplayBitmap(folder + "/display.png");
    else if (name == "tiny-idat")  // chunks of 1, 2, 3 and 4 bytes in turn
      Photo(folder + "/tiny-idat.png", 1024, false, {.chunkSizes = {1, 2, 3, 4}});
    else if (name == "small-blocks")  // a block for every 1 KiB of rows
      Photo(folder + "/small-blocks.png", 2048, false, {.blockEvery = 1024});
    else if (name == "empty-blocks")  // a million empty fixed blocks, then the rows
      Photo(folder + "/empty-blocks.png", 1024, false, {.emptyBlocks = 1000000});
    else if (const std::uint32_t side = sized("photo"))
      Photo(folder + "/" + name + ".png", side, false);
    else if (const std::uint32_t side = sized("lineart"))
      LineArt(folder + "/" + name + ".png", side);
    else
      throw std::runtime_error("unknown image " + name);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    return 1;
  }
  return 0;
}
