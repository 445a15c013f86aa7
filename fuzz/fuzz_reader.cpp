// libFuzzer target: decodes the input as a PNG file and lays the image out
// as the C text, into a sink. The reader's own failures and a refused
// allocation are the expected ways out; anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "png/byte_source.h"
#include "png/fault.h"
#include "png/png_reader.h"
#include "text/c_array_text.h"

namespace {

// Declared pixel stores above this are skipped: decoding real rows of them
// takes seconds per input and the memory is legitimate. The resource-limit
// tests cover the big images instead.
constexpr std::uint64_t kMaxPixelStoreBytes = std::uint64_t{16} << 20;

std::uint32_t BigEndian32(const std::uint8_t* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

// The pixel store the first chunk asks for, when it is a header.
std::uint64_t DeclaredStoreBytes(std::span<const std::uint8_t> input) {
  if (input.size() < 24 || std::string_view(reinterpret_cast<const char*>(input.data() + 12), 4) != "IHDR") return 0;
  return (std::uint64_t{BigEndian32(input.data() + 16)} + 7) / 8 * BigEndian32(input.data() + 20);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  if (DeclaredStoreBytes(input) > kMaxPixelStoreBytes) return -1;  // not added to the corpus
  try {
    dotsmith::png::MemorySource source(input);
    const dotsmith::png::BitImage image = dotsmith::png::ReadPng(source);
    std::string sink = dotsmith::SizeLine(image.Width(), image.Height());
    sink += dotsmith::DeclarationLine("image", std::uint64_t{image.Stride()} * image.Height());
    for (std::uint32_t y = 0; y < image.Height(); ++y) {
      sink.clear();
      dotsmith::AppendRowBlock(image.Row(y), sink);
    }
  } catch (const dotsmith::png::Fault&) {
  } catch (const std::bad_alloc&) {
  }
  return 0;
}
