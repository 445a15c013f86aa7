// What every decoder of this folder shares: where its bytes come from, how it
// asks for memory, and the bits of Dotsmith's rule made from its RGBA rows.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "picture/rows.h"
#include "png/stream/byte_source.h"

namespace formats {

using dotsmith::png::ByteSource;

// Whether a block of `bytes` bytes could be had right now; asked before any
// allocation that grows with the picture's size.
using MemoryCheck = bool (*)(std::uint64_t bytes) noexcept;

// dotpack's limit for every format, as for PNG files.
inline constexpr std::uint32_t kMaxSide = 65535;

// "this JPEG image is 70000 x 20 pixels; ..." when a side is 0 or above the limit.
void CheckSize(const std::string& format, std::uint64_t width, std::uint64_t height);
// Raises the failure for a picture that would need `bytes` bytes at once, unless they can be had.
void CheckMemory(MemoryCheck canObtain, std::uint64_t bytes, const std::string& format, std::uint32_t width,
                 std::uint32_t height);

// A picture that decodes to RGBA rows only: its bits are those rows under
// Dotsmith's rule, set unless red, green and blue are all 0.
class DecodedPicture : public dotpack::PictureSource {
public:
  void SendBits(dotpack::BitRowSink& sink) final;
};

}  // namespace formats
