#include "dotpack/png_picture.h"

#include <array>

#include "core/exceptions.h"
#include "core/reader_failures.h"
#include "dotpack/file_failures.h"
#include "dotpack/file_signatures.h"
#include "png/rgba_rows.h"
#include "png/stream/fault.h"

namespace dotpack {
namespace {

platform::InputFile OpenForReading(const platform::NativeString& path) {
  platform::ErrorCode error = 0;
  std::optional<platform::InputFile> file = platform::InputFile::Open(path, error);
  if (!file) RaiseOpenFailure(path, error);
  return std::move(*file);
}

// A file that does not begin with the PNG signature, named for what it is where its first bytes tell.
[[noreturn]] void RaiseNotAPng(const dotsmith::ReaderFailure& failure, platform::InputFile& file) {
  std::array<std::uint8_t, kSignatureBytes> first{};
  if (file.Seek(0)) {
    const std::size_t read = file.Read(first);
    if (const auto sentence = NotAPngSentence(std::span(first).first(read))) {
      throw dotsmith::ReaderFailure(failure.ClassName(), platform::FromAscii(*sentence));
    }
  }
  throw failure;
}

// The reader's faults in words for people.
template <class Read>
auto Translated(Read read, platform::InputFile& file) {
  try {
    return read();
  } catch (const dotsmith::png::Fault& fault) {
    const dotsmith::ReaderFailure failure = dotsmith::PlainFailureOf(fault);
    if (fault.kind == dotsmith::png::FaultKind::InvalidFileHeader) RaiseNotAPng(failure, file);
    throw failure;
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

PngPicture::PngPicture(const platform::NativeString& path)
    : file_(OpenForReading(path)),
      source_(file_),
      decoded_(Translated(
          [this] { return dotsmith::png::ReadPngWithReplay(source_, platform::CanReserveAddressSpace); }, file_)) {}

void PngPicture::SendBits(BitRowSink& sink) {
  for (std::uint32_t y = 0; y < Height(); ++y) sink.Row(decoded_.bits.Row(y));
}

void PngPicture::SendRgba(RgbaRowSink& sink) {
  RowForwarder forwarder(sink);
  // Only a file that cannot go back (a pipe) refuses a second reading.
  if (!Translated([&] { return dotsmith::png::ReplayRgbaRows(source_, decoded_.replay, forwarder); }, file_)) {
    throw dotsmith::EStreamError(
        platform::FromAscii("cannot read it a second time for its colours, as the colour options need; give a file"));
  }
}

}  // namespace dotpack
