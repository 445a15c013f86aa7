// ReadFile and WriteFile until the whole span is through: they take a DWORD
// count, so a larger span goes in pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform.h"

namespace platform {

// Bytes read until the span is full, the end is reached or a read fails.
std::size_t ReadFully(NativeHandle handle, std::span<std::uint8_t> buffer) noexcept;
// A write that takes nothing counts as a full disk.
WriteResult WriteFully(NativeHandle handle, std::string_view bytes) noexcept;

}  // namespace platform
