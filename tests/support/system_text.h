// What the system itself says about an error, as the converter quotes it.
#pragma once

#include <string>

namespace testing_support {

// The system's description of a missing file, without its closing full stop.
std::string MissingFileText();

// The system's description of an error without its closing full stop: the
// C library's text `posix` on POSIX, the system's own for `windowsCode` on Windows.
std::string SystemText(const std::string& posix, unsigned long windowsCode);

}  // namespace testing_support
