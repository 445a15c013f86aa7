// Reads a PNG file chunk by chunk into its bit image, stopping at the first
// fault with a Fault (fault.h) that names it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "png/image_data_decoder.h"
#include "png/pixels/bit_image.h"
#include "png/rgba_rows.h"
#include "png/stream/byte_source.h"
#include "png/stream/image_data_replay.h"
#include "png/stream/image_header.h"

namespace dotsmith::png {

// Whether a block of `bytes` bytes could be obtained right now. The reader
// asks before each chunk it reads whole, for the chunk's length plus one:
// a chunk that declares more than that fails as out of memory, not as damage.
using MemoryCheck = bool (*)(std::uint64_t bytes) noexcept;

// `stride`: the decompressor's room (see kInflateStride); only tests change it.
BitImage ReadPng(ByteSource& source, MemoryCheck canObtain, std::size_t stride = kInflateStride);

// As ReadPng, keeping what it takes to read the image data once more (see rgba_rows.h).
struct DecodedPng {
  BitImage bits;
  ImageDataReplay replay;
};
DecodedPng ReadPngWithReplay(ByteSource& source, MemoryCheck canObtain, std::size_t stride = kInflateStride);

// The file read in one pass, its pixels in the form chosen once the header
// is known: ReadPng's chunks, failures and order of failures throughout.
//
//   PngReader reader(source, canObtain);   // up to the image data: Header() is known
//   BitImage bits = reader.ReadBits();     // either ReadPng's bits,
//   bool sent = reader.ReadRgba(sink);     // or RGBA rows (once, on threads where it pays)
//
// Only one of the two, once.
class PngReader {
public:
  // Reads the signature and the chunks before the image data; raises what
  // ReadPng raises there. The bit image is not allocated yet, but it must
  // be obtainable (canObtain), so that the failures come where ReadPng's do.
  PngReader(ByteSource& source, MemoryCheck canObtain, std::size_t stride = kInflateStride);
  ~PngReader();
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
  PngReader(PngReader&&) = delete;
  PngReader& operator=(PngReader&&) = delete;

  [[nodiscard]] const ImageHeader& Header() const noexcept;

  // The image data and the chunks after it, as ReadPng reads them.
  BitImage ReadBits();

  // The image data as RGBA rows into `sink` (see rgba_rows.h for what a row
  // holds), then the chunks after it; a failure in those comes after the
  // rows. A plain image is decoded once, straight into the rows; should a
  // PLTE or tRNS chunk after the image data change the colours, the rows are
  // sent again (sink.StartAgain()) where the sink and the source allow it,
  // and otherwise stay as the colours at the image data made them. An
  // interlaced image is read to its end first, then gathered in bands
  // (ReplayRgbaRows): false, with no row sent, when the source cannot go
  // back to its image data.
  [[nodiscard]] bool ReadRgba(RgbaRowSink& sink);

private:
  class Reader;
  // The one reading of the chunks behind all three.
  friend BitImage ReadPng(ByteSource&, MemoryCheck, std::size_t);
  friend DecodedPng ReadPngWithReplay(ByteSource&, MemoryCheck, std::size_t);

  std::unique_ptr<Reader> reader_;
};

}  // namespace dotsmith::png
