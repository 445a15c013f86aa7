/*
 * Opens an input as a byte source that can be read again from its start. OpenInput tries a seek to
 * the start: if it works, the file is wrapped as it is, and otherwise the rest of the input is
 * drained into memory and served from there. Callers see the same interface either way, and each
 * source owns the file or the bytes it reads.
 */
#include "dotpack/input_source.h"

#include <optional>
#include <string>
#include <vector>

#include "dotpack/file_failures.h"
#include "picture/picture_failure.h"

namespace dotpack {
namespace {

using dotsmith::png::ByteSource;

class FileSource final : public ByteSource {
public:
  explicit FileSource(platform::InputFile file) : file_(std::move(file)) {}
  std::size_t Read(std::span<std::uint8_t> buffer) override { return file_.Read(buffer); }
  bool Seek(std::uint64_t offset) override { return file_.Seek(offset); }

private:
  platform::InputFile file_;
};

class BytesSource final : public ByteSource {
public:
  explicit BytesSource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)), reader_(bytes_) {}
  std::size_t Read(std::span<std::uint8_t> buffer) override { return reader_.Read(buffer); }
  bool Seek(std::uint64_t offset) override { return reader_.Seek(offset); }

private:
  // Must stay declared before reader_: members are built in this order and destroyed in reverse,
  // so the reader is made from bytes already in place and goes before them.
  std::vector<std::uint8_t> bytes_;
  dotsmith::png::MemorySource reader_;
};

constexpr std::size_t kFirstBlock = std::size_t{1} << 16;

// Everything the file still holds, each doubling of the buffer asked for first.
std::vector<std::uint8_t> ReadAll(platform::InputFile& file) {
  std::vector<std::uint8_t> bytes;
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      const std::size_t grown = bytes.empty() ? kFirstBlock : 2 * bytes.size();
      // The first comparison catches a doubling that wrapped around the range of size_t.
      if (grown < bytes.size() || !platform::CanReserveAddressSpace(grown)) {
        throw dotpack::PictureFailure("not enough memory to hold this input, of more than " +
                                      std::to_string(bytes.size() >> 20) +
                                      " MiB, which cannot be read twice; close other programs, or give it as a file");
      }
      bytes.resize(grown);
    }
    // The buffer has room here, so 0 means the end of the input and not a full buffer. An input of
    // 100000 bytes fills 65536, grows the buffer to 131072, and is cut back to 100000 after the
    // loop.
    const std::size_t got = file.Read(std::span(bytes).subspan(filled));
    if (got == 0) break;
    filled += got;
  }
  bytes.resize(filled);
  bytes.shrink_to_fit();
  return bytes;
}

}  // namespace

bool IsStandardInput(const platform::NativeString& input) {
  return input == platform::FromAscii("-");
}

std::unique_ptr<ByteSource> OpenInput(const platform::NativeString& input) {
  platform::ErrorCode error = 0;
  std::optional<platform::InputFile> file =
      IsStandardInput(input) ? platform::InputFile::StandardInput(error) : platform::InputFile::Open(input, error);
  if (!file) RaiseOpenFailure(input, error);
  // A file that can go back is read in place, as it is read.
  if (file->Seek(0)) return std::make_unique<FileSource>(std::move(*file));
  return std::make_unique<BytesSource>(ReadAll(*file));
}

}  // namespace dotpack
