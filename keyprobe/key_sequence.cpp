#include "keyprobe/key_sequence.h"

namespace keyprobe {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint8_t kEscape = 0x1B;

constexpr bool InRange(std::uint8_t byte, std::uint8_t low, std::uint8_t high) noexcept {
  return byte >= low && byte <= high;
}

constexpr bool IsFinal(std::uint8_t byte) noexcept {
  return InRange(byte, 0x40, 0x7E);
}

// Parameter (0x30-0x3F) and intermediate (0x20-0x2F) bytes of a control sequence.
constexpr bool IsParameterOrIntermediate(std::uint8_t byte) noexcept {
  return InRange(byte, 0x20, 0x3F);
}

constexpr std::size_t Utf8Continuations(std::uint8_t lead) noexcept {
  if (InRange(lead, 0xC0, 0xDF)) return 1;
  if (InRange(lead, 0xE0, 0xEF)) return 2;
  if (InRange(lead, 0xF0, 0xF7)) return 3;
  return 0;
}

constexpr bool IsContinuation(std::uint8_t byte) noexcept {
  return (byte & 0xC0U) == 0x80U;
}

// A single byte, or a UTF-8 character read whole.
Step CharacterStep(Bytes bytes) noexcept {
  const std::size_t wanted = 1 + Utf8Continuations(bytes.front());
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    // A byte that cannot continue the character ends a broken one; it is already read.
    if (!IsContinuation(bytes[i])) return Step::Complete;
  }
  return bytes.size() >= wanted ? Step::Complete : Step::WantMore;
}

// Body of a sequence after its introducer: parameters, then one final byte.
Step ParametersThenFinal(Bytes body) noexcept {
  for (const std::uint8_t byte : body) {
    if (IsFinal(byte)) return Step::Complete;
    // Anything else is not part of such a sequence; stop at it.
    if (!IsParameterOrIntermediate(byte)) return Step::Complete;
  }
  return Step::WantMore;
}

// After "ESC [".
Step CsiStep(Bytes body) noexcept {
  // The Linux console sends F1-F5 as "ESC [ [ A".."ESC [ [ E".
  if (!body.empty() && body.front() == '[') {
    return body.size() >= 2 ? Step::Complete : Step::WantMore;
  }
  return ParametersThenFinal(body);
}

// After an Escape byte.
Step EscapeStep(Bytes rest) noexcept {
  if (rest.empty()) return Step::WantMore;  // lone so far: wait to see whether more follows
  switch (rest.front()) {
    case '[':
      return CsiStep(rest.subspan(1));
    case 'O':  // SS3, e.g. F1 "ESC O P"; some terminals put a modifier digit in between
      return rest.size() == 1 ? Step::WantMore : ParametersThenFinal(rest.subspan(1));
    case kEscape:  // Alt+Escape, or Alt with a key that sends its own sequence
      return EscapeStep(rest.subspan(1));
    default:  // Alt+key; the key may be a UTF-8 character
      return CharacterStep(rest);
  }
}

}  // namespace

Step NextStep(Bytes bytes) noexcept {
  if (bytes.empty()) return Step::WantMore;
  if (bytes.size() >= kMaxKeyBytes) return Step::Complete;
  if (bytes.front() == kEscape) return EscapeStep(bytes.subspan(1));
  return CharacterStep(bytes);
}

Key Classify(Bytes bytes) noexcept {
  return bytes.size() == 1 && bytes.front() == kEscape ? Key::Escape : Key::Other;
}

}  // namespace keyprobe
