// What this build of dotpack reads, in the words of its messages ("PNG,
// JPEG, GIF, WebP and BMP"); the test's target has define_formats_read.
#pragma once

#include <string>
#include <vector>

namespace formats_test {

inline std::string ReadFormats() {
  std::vector<std::string> names{"PNG"};
  if (DOTPACK_READS_JPEG) names.emplace_back("JPEG");
  if (DOTPACK_READS_GIF) names.emplace_back("GIF");
  if (DOTPACK_READS_WEBP) names.emplace_back("WebP");
  names.emplace_back("BMP");
  std::string text = names[0];
  for (std::size_t i = 1; i < names.size(); ++i) text += (i + 1 == names.size() ? " and " : ", ") + names[i];
  return text;
}

}  // namespace formats_test
