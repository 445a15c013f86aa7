// An open input file as the PNG reader's byte source.
#pragma once

#include "platform/platform.h"
#include "png/stream/byte_source.h"

namespace dotsmith {

class FileByteSource final : public png::ByteSource {
public:
  explicit FileByteSource(platform::InputFile& file) : file_(file) {}
  std::size_t Read(std::span<std::uint8_t> buffer) override { return file_.Read(buffer); }
  bool Seek(std::uint64_t offset) override { return file_.Seek(offset); }

private:
  platform::InputFile& file_;
};

}  // namespace dotsmith
