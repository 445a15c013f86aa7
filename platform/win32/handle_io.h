// ReadFile and WriteFile on one handle until the whole span is through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/platform.h"

namespace platform {

// Bytes read until the span is full, the end is reached or a read fails.
std::size_t ReadFromHandle(NativeHandle handle, std::span<std::uint8_t> buffer) noexcept;
WriteResult WriteToHandle(NativeHandle handle, std::string_view bytes) noexcept;

}  // namespace platform
