// The converter's own message texts, exactly as users see them; the PNG
// reader's are in reader_failures.cpp.
#pragma once

#include <string_view>

namespace dotsmith::messages {

inline constexpr std::string_view kUsage = "Usage: Dotsmith <filename.png>";

inline constexpr std::string_view kOpenFailed = "Cannot open file \"%s\". %s";
inline constexpr std::string_view kOutOfMemory = "Out of memory";

}  // namespace dotsmith::messages
