// The CRC-32 that PNG chunks carry (ISO 3309 polynomial, reflected).
#pragma once

#include <cstdint>
#include <span>

namespace dotsmith::png {

// Continues a running CRC; start with 0 for a new one.
std::uint32_t UpdateCrc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) noexcept;

}  // namespace dotsmith::png
