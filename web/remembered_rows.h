// The rows a file's picture sent, kept to be sent again: the page converts the
// same picture at every change of an option, and decoding it is most of that
// work. A replay hands over exactly the rows the picture's reader sent, at
// the size it sent them, so the conversion's bytes stay the command line's.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "picture/rows.h"

namespace web {

// The rows of one file are kept, the one last opened: the preview converts
// one picture again and again.
class RememberedRows {
public:
  // The files changed: every row kept goes.
  void Forget() noexcept;
  // `picture`, opened from the file `name`, sending its rows from memory
  // where they were kept for its size; rows of another file go.
  std::unique_ptr<dotpack::PictureSource> Wrap(const std::string& name,
                                               std::unique_ptr<dotpack::PictureSource> picture);

  // The rows of one form (RGBA or bits) of the picture at one size.
  struct Recording {
    bool rgba = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::size_t rowBytes = 0;
    std::vector<std::uint8_t> rows;
  };

private:
  std::string name_;
  std::vector<Recording> recordings_;
};

// The one memory the page's conversions share.
RememberedRows& PageRows();

}  // namespace web
