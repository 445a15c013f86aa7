// The fast inflater never changes a verdict: every file, whole or damaged,
// reads exactly as it does with zlib alone. zlib alone inflates where the
// reader cannot go back to the start of the image data (a forward-only
// source), so the two reads of each file are compared.
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>

#include "platform/platform.h"
#include "png/png_reader.h"
#include "png/stream/byte_source.h"
#include "tests/support/decoding.h"
#include "tests/support/deflate_writer.h"
#include "tests/support/png_builder.h"

namespace {

using testing_support::Bytes;
using testing_support::PngBuilder;
using testing_support::SampleImage;

class ForwardOnlySource final : public dotsmith::png::ByteSource {
public:
  explicit ForwardOnlySource(const Bytes& bytes) : inner_(bytes) {}
  std::size_t Read(std::span<std::uint8_t> buffer) override { return inner_.Read(buffer); }
  bool Seek(std::uint64_t /*offset*/) override { return false; }

private:
  dotsmith::png::MemorySource inner_;
};

// The failure line, or a digest of the pixels.
std::string Reading(const Bytes& file, bool forwardOnly) {
  std::string bits;
  const std::string line = testing_support::FailureLine([&] {
    dotsmith::png::MemorySource memory(file);
    ForwardOnlySource forward(file);
    dotsmith::png::ByteSource& source = forwardOnly ? static_cast<dotsmith::png::ByteSource&>(forward) : memory;
    bits = "pixels " + std::to_string(std::hash<std::string>{}(
                           testing_support::BitsOf(dotsmith::png::ReadPng(source, platform::CanReserveAddressSpace))));
  });
  return line == testing_support::kNoFailure ? bits : line;
}

// Large enough for the fast inflater: a photo-like truecolour image with
// pure black shadows.
SampleImage Photo() {
  SampleImage image = SampleImage::Filled(1200, 1200, 8, 2);
  std::uint32_t state = 3;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      state = state * 1103515245U + 12345U;
      for (unsigned c = 0; c < 3; ++c)
        image.At(x, y, c) = (x + y) % 97 < 20 ? 0 : ((x * (c + 1) + y) / 3 + (state >> 29U)) % 256;
    }
  }
  return image;
}

Bytes File(bool interlaced, const Bytes& compressed) {
  PngBuilder builder;
  builder.Header(1200, 1200, 8, 2, interlaced ? 1 : 0).ImageData(compressed, 65536).End();
  return builder.Data();
}

// The rows complete in the chunks of `compressed`; `after` follows them
// before the end: what is read ahead of the rows must not count.
Bytes FileWithMore(bool interlaced, const Bytes& compressed, const std::function<void(PngBuilder&)>& after) {
  PngBuilder builder;
  builder.Header(1200, 1200, 8, 2, interlaced ? 1 : 0).ImageData(compressed, 65536);
  after(builder);
  builder.End();
  return builder.Data();
}

TEST(FastInflateVerdict, EveryFileReadsAsWithZlibAlone) {
  std::vector<std::pair<std::string, Bytes>> files;
  for (const bool interlaced : {false, true}) {
    const Bytes rows = testing_support::Scanlines(Photo(), interlaced, testing_support::CyclingFilters());
    const std::string kind = interlaced ? "interlaced " : "";
    const Bytes whole = File(interlaced, testing_support::Compress(rows));
    files.emplace_back(kind + "whole", whole);
    files.emplace_back(kind + "window of 1 KiB",
                       File(interlaced, testing_support::Compress(rows, 6, Z_DEFAULT_STRATEGY, 10)));
    files.emplace_back(
        kind + "preset dictionary",
        File(interlaced, testing_support::Compress(rows, 6, Z_DEFAULT_STRATEGY, 15, {'r', 'o', 'w', 's'})));
    // zlib refuses the code; a lenient decompressor would give black rows.
    files.emplace_back(kind + "incomplete distance code",
                       File(interlaced, testing_support::ZerosWithIncompleteDistanceCode(rows.size())));
    const Bytes compressed = testing_support::Compress(rows);
    const Bytes junk(70000, 0x5A);
    files.emplace_back(kind + "a chunk of junk after the rows",
                       FileWithMore(interlaced, compressed, [&](PngBuilder& b) { b.Chunk("IDAT", junk); }));
    files.emplace_back(kind + "a chunk failing its check value after the rows",
                       FileWithMore(interlaced, compressed, [&](PngBuilder& b) { b.ChunkWithCrc("IDAT", junk, 1); }));
    files.emplace_back(kind + "a chunk of another type after the rows",
                       FileWithMore(interlaced, compressed, [&](PngBuilder& b) {
                         b.Chunk("tEXt", {'a', 0, 'b'});
                       }));
    for (std::size_t at = 33; at < whole.size(); at += whole.size() / 24) {
      Bytes flipped = whole;
      flipped[at] ^= 0x08U;
      files.emplace_back(kind + "bit flipped at " + std::to_string(at), flipped);
      files.emplace_back(kind + "cut at " + std::to_string(at),
                         Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(at)));
    }
  }
  std::size_t decoded = 0;
  for (const auto& [name, file] : files) {
    const std::string fast = Reading(file, false);
    EXPECT_EQ(fast, Reading(file, true)) << name;
    if (fast.starts_with("pixels ")) ++decoded;
  }
  // The whole files and the small window decode; so do flips the rows never see.
  EXPECT_GE(decoded, 4U);
}

}  // namespace
