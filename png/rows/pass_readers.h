// The passes of an interlaced image read side by side, each from its own
// place in the image data, so that a band of rows can be gathered from all
// seven while the data is inflated about twice in all, not once per band.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "png/stream/byte_source.h"
#include "png/stream/image_data_replay.h"
#include "png/stream/image_header.h"

namespace dotsmith::png {

class PassReaders {
public:
  // `source` must be able to go back to `start` (see ByteSource::Seek).
  PassReaders(ByteSource& source, const ImageDataStart& start, const ImageHeader& header, std::size_t stride);
  ~PassReaders();
  PassReaders(const PassReaders&) = delete;
  PassReaders& operator=(const PassReaders&) = delete;
  PassReaders(PassReaders&&) = delete;
  PassReaders& operator=(PassReaders&&) = delete;

  // The next row of pass `passIndex` (among those that hold data), unfiltered,
  // filter byte excluded; valid until the next call for that pass. Each pass's
  // rows come in order, and no more of them may be asked for than it has.
  std::span<const std::uint8_t> NextRow(std::size_t passIndex);

private:
  struct Shared;
  struct Reader;
  std::unique_ptr<Shared> shared_;
  std::vector<std::unique_ptr<Reader>> readers_;
};

}  // namespace dotsmith::png
