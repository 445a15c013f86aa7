#include "dotsmith/text/block_file.h"

namespace dotsmith {

platform::ErrorCode WriteBlocks(platform::OutputFile& file, std::string_view bytes, std::uint64_t& written) noexcept {
  const platform::WriteResult result = file.Write(bytes);
  written += result.written;
  if (result.error != 0) {
    // Only whole blocks count as handed to the file before the failure.
    const std::uint64_t whole = written - written % kTextBlockSize;
    if (whole != written) file.Truncate(whole);
  }
  return result.error;
}

}  // namespace dotsmith
