#include "dotpack/png_picture.h"

#include <array>

#include "core/exceptions.h"
#include "core/reader_failures.h"
#include "formats/detect.h"
#include "png/pixels/bit_image.h"
#include "png/rgba_rows.h"
#include "png/stream/fault.h"

namespace dotpack {
namespace {

// The reader's faults in words for people.
template <class Read>
auto Translated(Read read) {
  try {
    return read();
  } catch (const dotsmith::png::Fault& fault) {
    throw dotsmith::PlainFailureOf(fault);
  }
}

// Whether the file's signature had its line ends changed on the way.
bool ChangedInTransfer(dotsmith::png::ByteSource& source) {
  std::array<std::uint8_t, formats::kPngSignatureBytes> first{};
  if (!source.Seek(0)) return false;
  const std::size_t read = source.Read(first);
  return formats::PngSignatureChangedInTransfer(std::span(first).first(read));
}

// The reader up to the image data; a signature a transfer in text mode
// changed is named for what happened to it, which the reader cannot tell.
dotsmith::png::PngReader Opened(dotsmith::png::ByteSource& source) {
  try {
    return dotsmith::png::PngReader(source, platform::CanReserveAddressSpace);
  } catch (const dotsmith::png::Fault& fault) {
    const dotsmith::ReaderFailure failure = dotsmith::PlainFailureOf(fault);
    if (fault.kind == dotsmith::png::FaultKind::InvalidFileHeader && ChangedInTransfer(source)) {
      throw dotsmith::ReaderFailure(
          failure.ClassName(),
          platform::FromAscii("damaged PNG file: the line ends in its signature were changed, as a transfer in text "
                              "mode changes them; copy it again in binary mode"));
    }
    throw failure;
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
    : source_(std::move(source)), reader_(Opened(*source_)) {}

void PngPicture::SendBits(BitRowSink& sink) {
  const dotsmith::png::BitImage bits = Translated([this] { return reader_.ReadBits(); });
  for (std::uint32_t y = 0; y < bits.Height(); ++y) sink.Row(bits.Row(y));
}

void PngPicture::SendRgba(RgbaRowSink& sink) {
  RowForwarder forwarder(sink);
  // Only an interlaced image in a file that cannot go back (a pipe) refuses:
  // its rows are gathered from its passes once the file has been read.
  if (!Translated([&] { return reader_.ReadRgba(forwarder); })) {
    throw dotsmith::EStreamError(platform::FromAscii(
        "cannot read this interlaced picture a second time for its colours, as the colour options need; give it as "
        "a file"));
  }
}

}  // namespace dotpack
