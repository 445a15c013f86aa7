#include "dotpack/png_picture.h"

#include "core/exceptions.h"
#include "core/reader_failures.h"
#include "png/pixels/bit_image.h"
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

// The reader's rows to dotpack's sink, which decides whether they may start again.
class RowForwarder final : public dotsmith::png::RgbaRowSink {
public:
  explicit RowForwarder(dotpack::RgbaRowSink& sink) : sink_(sink) {}
  void Row(std::uint32_t /*y*/, std::span<const std::uint8_t> rgba) override { sink_.Row(rgba); }
  [[nodiscard]] bool CanStartAgain() const override { return sink_.CanStartAgain(); }
  void StartAgain() override { sink_.StartAgain(); }

private:
  dotpack::RgbaRowSink& sink_;
};

}  // namespace

PngPicture::PngPicture(std::unique_ptr<dotsmith::png::ByteSource> source)
    : source_(std::move(source)),
      reader_(Translated([this] { return dotsmith::png::PngReader(*source_, platform::CanReserveAddressSpace); })) {}

void PngPicture::SendBits(BitRowSink& sink) {
  const dotsmith::png::BitImage bits = Translated([this] { return reader_.ReadBits(); });
  for (std::uint32_t y = 0; y < bits.Height(); ++y) sink.Row(bits.Row(y));
}

void PngPicture::SendRgba(RgbaRowSink& sink) {
  RowForwarder forwarder(sink);
  // Only an interlaced image in a file that cannot go back (a pipe) refuses:
  // its rows are gathered from its passes once the file has been read.
  if (!Translated([&] { return reader_.ReadRgba(forwarder); })) {
    throw dotsmith::EStreamError(platform::FromAscii("Stream read error"));
  }
}

}  // namespace dotpack
