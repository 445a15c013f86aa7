#include "dotpack/output_files.h"

#include <utility>

#include "core/failures.h"

namespace dotpack {
namespace {

constexpr std::size_t kBlock = std::size_t{1} << 18;

}  // namespace

ReplacingFile::ReplacingFile(platform::NativeString path)
    : path_(std::move(path)), temporary_(path_ + platform::FromAscii(".dotpack-part")) {
  platform::ErrorCode error = 0;
  file_ = platform::OutputFile::Create(temporary_, error);
  if (!file_) dotsmith::RaiseInOutError(error, path_);
  buffer_.reserve(kBlock);
}

ReplacingFile::~ReplacingFile() {
  if (file_) {
    file_.reset();
    platform::RemoveFile(temporary_);
  }
}

void ReplacingFile::Write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() <= kBlock) {
    buffer_ += bytes;
    return;
  }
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
  if (result.error != 0) dotsmith::RaiseInOutError(result.error, path_);
}

void ReplacingFile::Commit() {
  Flush();
  const platform::ErrorCode closed = file_->Close();
  file_.reset();
  platform::ErrorCode error = closed;
  if (error == 0) error = platform::MoveFileOver(temporary_, path_);
  if (error != 0) {
    platform::RemoveFile(temporary_);
    dotsmith::RaiseInOutError(error, path_);
  }
}

void StandardOutput::Write(std::string_view bytes) {
  buffer_ += bytes;
  if (buffer_.size() >= kBlock) Flush();
}

void StandardOutput::Flush() {
  if (buffer_.empty()) return;
  const platform::ErrorCode error = stream_.Write(buffer_);
  buffer_.clear();
  if (error != 0) dotsmith::RaiseInOutError(error, platform::FromAscii("-"));
}

}  // namespace dotpack
