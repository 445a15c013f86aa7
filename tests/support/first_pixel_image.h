// The smallest image whose output shows its array name: 8 x 1 pixels, the
// first one set, so its C text holds the single value 0x80.
#pragma once

#include <string>
#include <string_view>

#include "tests/support/png_builder.h"

namespace testing_support {

Bytes FirstPixelImage();
// The C file the converter writes for it under `arrayName`.
std::string FirstPixelImageText(std::string_view arrayName);

#ifdef _WIN32
// Text as the converter writes it in `codePage`: WideCharToMultiByte with best fit.
std::string InCodePage(const std::wstring& text, unsigned codePage);
#endif

}  // namespace testing_support
