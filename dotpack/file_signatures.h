// What a file that is no PNG file is instead, told by its first bytes, so
// that the message names it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace dotpack {

// The first bytes dotpack looks at; fewer when the file is shorter.
inline constexpr std::size_t kSignatureBytes = 32;

// The sentence for a file whose first bytes are `first` (all of them when
// the file is shorter than kSignatureBytes) and not the PNG signature: an
// empty file, a picture of another format, a PNG file whose line ends a
// text-mode transfer changed; nothing when the bytes tell nothing.
std::optional<std::string> NotAPngSentence(std::span<const std::uint8_t> first);

}  // namespace dotpack
