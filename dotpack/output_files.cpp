/*
 * Gathers a conversion's bytes into blocks, passes them to a file or to standard output, and turns
 * each error code the platform returns into a raised failure. A ReplacingFile opens its
 * destination when constructed and needs Commit as its last call, which writes what is still
 * buffered before the destination is committed. InputFiles pairs an optional output with an
 * optional header.
 */
#include "dotpack/output_files.h"

#include <utility>

#include "dotpack/file_failures.h"

namespace dotpack {
namespace {

constexpr std::size_t kBlock = std::size_t{1} << 18;

std::optional<platform::OutputDestination> OpenOrRaise(const platform::NativeString& path) {
  platform::ErrorCode error = 0;
  auto destination = platform::OutputDestination::Open(path, error);
  if (!destination) RaiseWriteFailure(path, error);
  return destination;
}

}  // namespace

ReplacingFile::ReplacingFile(platform::NativeString path) : path_(std::move(path)), file_(OpenOrRaise(path_)) {
  buffer_.reserve(kBlock);
}

void ReplacingFile::Write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() <= kBlock) {
    buffer_ += bytes;
    return;
  }
  // The held bytes go first to keep the order. With 262,000 bytes held, 200 more would pass
  // 262,144: the 262,000 are written and the 200 kept.
  Flush();
  if (bytes.size() < kBlock) {
    buffer_ = bytes;
  } else {
    Put(bytes);
  }
}

void ReplacingFile::Flush() {
  Put(buffer_);
  buffer_.clear();
}

void ReplacingFile::Put(std::string_view bytes) {
  const auto result = file_->Write(bytes);
  if (result.error != 0) RaiseWriteFailure(path_, result.error);
}

void ReplacingFile::Commit() {
  Flush();
  const platform::ErrorCode error = file_->Commit();
  file_.reset();
  if (error != 0) RaiseWriteFailure(path_, error);
}

void StandardOutput::Write(std::string_view bytes) {
  buffer_ += bytes;
  if (buffer_.size() >= kBlock) Flush();
}

void StandardOutput::Flush() {
  if (buffer_.empty()) return;
  const platform::ErrorCode error = stream_.Write(buffer_);
  // Emptied even after a failure, so that a later flush does not send the same bytes again.
  buffer_.clear();
  if (error != 0) RaiseWriteFailure(platform::FromAscii("-"), error);
}

InputFiles::InputFiles(const InputOutputs& outputs, const ArrayDescription& array, ByteSink& standardOutput)
    : standardOutput_(standardOutput) {
  if (outputs.file) output_.emplace(*outputs.file);
  if (outputs.header) {
    header_.emplace(*outputs.header);
    header_->Write(HeaderText(array));
  }
}

void InputFiles::Commit() {
  if (output_) output_->Commit();
  // Not reached when the output's commit raises, so the header is then dropped too.
  if (header_) header_->Commit();
}

}  // namespace dotpack
