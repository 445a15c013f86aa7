// The output file as the writer sees it: a run of 128-byte blocks. What a
// failed write leaves is the whole blocks the file took before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace dotsmith {

inline constexpr std::size_t kTextBlockSize = 128;

// Writes `bytes` to `file`, which holds `written` bytes so far, and counts
// them in. A failed write cuts the file back to its whole blocks; returns
// the system's error code, 0 for none.
platform::ErrorCode WriteBlocks(platform::OutputFile& file, std::string_view bytes, std::uint64_t& written) noexcept;

}  // namespace dotsmith
