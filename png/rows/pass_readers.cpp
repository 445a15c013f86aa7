#include "png/rows/pass_readers.h"

#include "png/rows/image_data_rows.h"
#include "png/rows/interlace.h"
#include "png/stream/buffered_input.h"
#include "png/stream/idat_stream.h"

namespace dotsmith::png {
namespace {

// A source of its own over the shared one: it goes back to its own place
// before it reads, when another reader moved the shared source on.
class SourceView final : public ByteSource {
public:
  SourceView(ByteSource& source, std::uint64_t& sharedPosition, std::uint64_t offset)
      : source_(source), sharedPosition_(sharedPosition), position_(offset) {}

  std::size_t Read(std::span<std::uint8_t> buffer) override {
    if (sharedPosition_ != position_) {
      if (!source_.Seek(position_)) return 0;  // taken as the end of the data
      sharedPosition_ = position_;
    }
    const std::size_t got = source_.Read(buffer);
    position_ += got;
    sharedPosition_ = position_;
    return got;
  }
  bool Seek(std::uint64_t offset) override {
    position_ = offset;
    return true;
  }

private:
  ByteSource& source_;
  std::uint64_t& sharedPosition_;
  std::uint64_t position_;
};

}  // namespace

struct PassReaders::Shared {
  ByteSource& source;
  std::uint64_t position;  // where the last read left the source
};

struct PassReaders::Reader {
  // Reads the passes up to `passIndex`: the buffer needs room for their rows alone.
  Reader(Shared& shared, const ImageDataStart& start, const ImageHeader& header, std::size_t stride,
         std::size_t passIndex)
      : view(shared.source, shared.position, start.offset),
        input(view),
        stream(input, start.firstLength),
        rows(stream, header, stride, passIndex + 1) {}

  SourceView view;
  BufferedInput input;
  IdatStream stream;
  ImageDataRows rows;
};

PassReaders::PassReaders(ByteSource& source, const ImageDataStart& start, const ImageHeader& header, std::size_t stride)
    : shared_(std::make_unique<Shared>(Shared{source, ~std::uint64_t{0}})) {
  const std::size_t passes = PassesOf(header.width, header.height, header.interlaced).size();
  for (std::size_t p = 0; p < passes; ++p)
    readers_.push_back(std::make_unique<Reader>(*shared_, start, header, stride, p));
}

PassReaders::~PassReaders() = default;

std::span<const std::uint8_t> PassReaders::NextRow(std::size_t passIndex) {
  ImageDataRows& rows = readers_[passIndex]->rows;
  // The rows of the passes before it go by unused.
  while (true) {
    const ImageDataRows::Row row = rows.Next().value();
    if (row.passIndex == passIndex) return row.data;
  }
}

}  // namespace dotsmith::png
