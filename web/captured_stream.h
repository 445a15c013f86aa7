// A standard stream sent into a file of the in-memory file system while a
// conversion runs, so that the page gets its bytes exactly as written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace web {

class CapturedStream {
public:
  // `descriptor`: 1 or 2. `file`: where its bytes go, emptied first.
  CapturedStream(int descriptor, std::string file);
  ~CapturedStream();
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;

  // Gives the stream back and returns what was written to it.
  std::vector<std::uint8_t> Finish();

private:
  void Restore() noexcept;

  int descriptor_;
  std::string file_;
  int saved_ = -1;
};

// The bytes of a file of the in-memory file system.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);

}  // namespace web
