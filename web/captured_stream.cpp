/*
 * Points a descriptor at a file and back again: the constructor keeps a duplicate of the original
 * in saved_, and Restore puts it back.
 */
#include "web/captured_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace web {

CapturedStream::CapturedStream(int descriptor, std::string file) : descriptor_(descriptor), file_(std::move(file)) {
  const int target = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (target < 0) throw std::runtime_error("the page cannot make " + file_);
  saved_ = ::dup(descriptor_);
  const bool redirected = saved_ >= 0 && ::dup2(target, descriptor_) >= 0;
  ::close(target);
  if (!redirected) {
    // The destructor does not run for a constructor that throws, so the duplicate is closed here.
    Restore();
    throw std::runtime_error("the page cannot capture its output");
  }
}

CapturedStream::~CapturedStream() {
  Restore();
}

void CapturedStream::Restore() noexcept {
  if (saved_ < 0) return;
  (void)::dup2(saved_, descriptor_);
  ::close(saved_);
  // Marks the stream as given back, so the destructor does nothing after Finish.
  saved_ = -1;
}

std::vector<std::uint8_t> CapturedStream::Finish() {
  Restore();
  return ReadWholeFile(file_);
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace web
