// Decides where the bytes of one key press end and whether that key was
// Escape. No I/O here, so every case can be checked without a terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace keyprobe {

// What the reader does after the bytes it has so far.
enum class Step {
  Complete,  // the key is whole: read nothing more
  WantMore,  // more bytes may belong to it: take the next one if it comes within the short wait
};

enum class Key { Escape, Other };

// Longest key the reader keeps; real keys are far shorter.
inline constexpr std::size_t kMaxKeyBytes = 32;

// bytes: the key read so far, at least one byte.
[[nodiscard]] Step NextStep(std::span<const std::uint8_t> bytes) noexcept;

// Only a lone Escape byte is the Escape key; sequences that start with it are other keys.
[[nodiscard]] Key Classify(std::span<const std::uint8_t> bytes) noexcept;

}  // namespace keyprobe
