// A picture that cannot be read or converted as asked, in words for people:
// what is wrong with the file and what to do. dotpack prints it after the
// file's name.
#pragma once

#include <stdexcept>

namespace dotpack {

class PictureFailure final : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

}  // namespace dotpack
