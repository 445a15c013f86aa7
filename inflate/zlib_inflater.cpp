#include "inflate/zlib_inflater.h"

#include <limits>

namespace dotsmith::inflate {

Inflater::Inflater() {
  const int result = ::inflateInit(&stream_);
  if (result != Z_OK) throw StartFailure{result};
  // Decoding stops once the last row is complete, so the stream's own check
  // value never decides anything: skip computing it.
  inflateValidate(&stream_, 0);
}

Inflater::~Inflater() {
  inflateEnd(&stream_);
}

void Inflater::SetInput(std::span<const std::uint8_t> input) noexcept {
  // zlib's interface is not const-correct; it never writes through next_in.
  stream_.next_in = const_cast<Bytef*>(input.data());
  stream_.avail_in = static_cast<uInt>(input.size());
}

Inflater::Result Inflater::Inflate(std::span<std::uint8_t> output) noexcept {
  constexpr std::size_t kMaxOutput = std::numeric_limits<uInt>::max();
  stream_.next_out = output.data();
  stream_.avail_out = static_cast<uInt>(output.size() < kMaxOutput ? output.size() : kMaxOutput);
  const uInt before = stream_.avail_out;
  const int code = ::inflate(&stream_, Z_NO_FLUSH);
  return {code, before - stream_.avail_out};
}

}  // namespace dotsmith::inflate
