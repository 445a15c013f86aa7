// What the system itself says about an error, as the converter quotes it.
#pragma once

#include <string>

namespace testing_support {

// The system's description of a missing file, without its closing full stop.
std::string MissingFileText();

}  // namespace testing_support
