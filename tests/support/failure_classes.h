// The failure classes a conversion may end with; any other outcome of a
// load is a fault.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace testing_support {

// Names are stored with the exact spelling that is compared, and the prefix varies: EPngInvalidCRC
// but EPNGInvalidPalette. The count in the type must grow with the list. A count larger than the
// number of names would leave empty entries at the end, and an empty class name would then pass as
// listed.
inline constexpr std::array<std::string_view, 17> kFailureClasses{"EFOpenError",
                                                                  "EInOutError",
                                                                  "EOutOfMemory",
                                                                  "EPNGInvalidFileHeader",
                                                                  "EPngUnexpectedEnd",
                                                                  "EPNGIHDRNotFirst",
                                                                  "EPNGUnknownCriticalChunk",
                                                                  "EPngInvalidCRC",
                                                                  "EPngInvalidIHDR",
                                                                  "EPNGSizeExceeds",
                                                                  "EPNGUnknownCompression",
                                                                  "EPNGUnknownInterlace",
                                                                  "EPNGOutMemory",
                                                                  "EPNGInvalidPalette",
                                                                  "EPNGZLIBError",
                                                                  "EPNGMissingMultipleIDAT",
                                                                  "EPNGNoImageData"};

// Compares whole names and case: "EPngInvalidCRC" is found, "EPNGInvalidCRC" is not. Pass the bare
// class name, since a line such as "EInOutError: ..." matches nothing.
inline bool IsListedFailure(std::string_view className) {
  return std::find(kFailureClasses.begin(), kFailureClasses.end(), className) != kFailureClasses.end();
}

}  // namespace testing_support
