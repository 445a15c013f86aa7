/*
 * Opens an image file, reads it through a ByteSource adapter and returns its bits. A file that
 * cannot be opened raises EFOpenError; a png::Fault is translated by FailureOf, so callers need
 * not know the reader's own fault type.
 */
#include "image_file.h"

#include "failures.h"
#include "png/byte_source.h"
#include "png/png_reader.h"
#include "reader_failures.h"

namespace dotsmith {
namespace {

// Borrows the file, which must outlive it.
class FileSource final : public png::ByteSource {
public:
  explicit FileSource(platform::InputFile& file) : file_(file) {}
  std::size_t Read(std::span<std::uint8_t> buffer) override { return file_.Read(buffer); }

private:
  platform::InputFile& file_;
};

}  // namespace

png::BitImage ReadImageFile(const platform::NativeString& path) {
  platform::ErrorCode error = 0;
  std::optional<platform::InputFile> file = platform::InputFile::Open(path, error);
  if (!file) RaiseOpenError(path, error);
  FileSource source(*file);
  try {
    return png::ReadPng(source);
  } catch (const png::Fault& fault) {
    throw FailureOf(fault);
  }
}

}  // namespace dotsmith
