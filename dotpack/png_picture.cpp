#include "dotpack/png_picture.h"

#include "core/exceptions.h"
#include "core/reader_failures.h"
#include "platform/platform.h"
#include "png/rgba_rows.h"
#include "png/stream/fault.h"

namespace dotpack {
namespace {

// The reader's faults as Dotsmith words them.
template <class Read>
auto Translated(Read read) {
  try {
    return read();
  } catch (const dotsmith::png::Fault& fault) {
    throw dotsmith::FailureOf(fault);
  }
}

class RowForwarder final : public dotsmith::png::RgbaRowSink {
public:
  explicit RowForwarder(dotpack::RgbaRowSink& sink) : sink_(sink) {}
  void Row(std::uint32_t /*y*/, std::span<const std::uint8_t> rgba) override { sink_.Row(rgba); }

private:
  dotpack::RgbaRowSink& sink_;
};

}  // namespace

PngPicture::PngPicture(std::unique_ptr<dotsmith::png::ByteSource> source)
    : source_(std::move(source)), decoded_(Translated([this] {
        return dotsmith::png::ReadPngWithReplay(*source_, platform::CanReserveAddressSpace);
      })) {}

void PngPicture::SendBits(BitRowSink& sink) {
  for (std::uint32_t y = 0; y < Height(); ++y) sink.Row(decoded_.bits.Row(y));
}

void PngPicture::SendRgba(RgbaRowSink& sink) {
  RowForwarder forwarder(sink);
  // Only a file that cannot go back (a pipe) refuses a second reading.
  if (!Translated([&] { return dotsmith::png::ReplayRgbaRows(*source_, decoded_.replay, forwarder); })) {
    throw dotsmith::EStreamError(platform::FromAscii("Stream read error"));
  }
}

}  // namespace dotpack
