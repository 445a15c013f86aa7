/*
 * Opens the file, wraps it in a byte source and decodes from that while both are still in scope; a
 * decoder fault is translated here, so callers meet no png::Fault.
 */
#include "dotsmith/image_file.h"

#include "core/failures.h"
#include "core/file_byte_source.h"
#include "core/reader_failures.h"
#include "png/png_reader.h"

namespace dotsmith {

png::BitImage ReadImageFile(const platform::NativeString& path) {
  platform::ErrorCode error = 0;
  std::optional<platform::InputFile> file = platform::InputFile::Open(path, error);
  if (!file) RaiseOpenError(path, error);
  FileByteSource source(*file);
  try {
    return png::ReadPng(source, platform::CanReserveAddressSpace);
  } catch (const png::Fault& fault) {
    throw FailureOf(fault);
  }
}

}  // namespace dotsmith
