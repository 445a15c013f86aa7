// A picture that cannot be read, in words for people: what is wrong with the
// file and what to do. dotpack prints it after the file's name.
#pragma once

#include <stdexcept>
#include <string>

namespace formats {

class PictureFailure final : public std::runtime_error {
public:
  explicit PictureFailure(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace formats
