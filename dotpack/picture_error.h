// A picture that dotpack cannot convert as asked, said for people: what is
// wrong and what to do (ASCII).
#pragma once

#include <stdexcept>

namespace dotpack {

class PictureError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

}  // namespace dotpack
