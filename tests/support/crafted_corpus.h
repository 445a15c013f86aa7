// A crafted set of valid PNG files covering every colour type and depth,
// both interlace methods, split image data, gamma, palettes and tRNS: the
// fuzzer's seeds and the differential test's inputs.
#pragma once

#include <string>
#include <vector>

#include "tests/support/png_builder.h"

namespace testing_support {

struct CraftedFile {
  std::string name;  // describes the file, usable as a file name
  Bytes bytes;
};

std::vector<CraftedFile> CraftedCorpus();

}  // namespace testing_support
