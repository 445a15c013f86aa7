/*
 * Joins the data of consecutive IDAT chunks into one stream of pieces. remaining_ and crc_
 * describe the current chunk and change with every piece; when remaining_ reaches 0, the next call
 * tests the check value and opens the following chunk. Finish ends the last chunk, while Rewind
 * and Resume restore this state along with the input's position.
 */
#include "png/stream/idat_stream.h"

#include <algorithm>

#include "png/stream/chunk_types.h"
#include "png/stream/crc32.h"
#include "png/stream/fault.h"

namespace dotsmith::png {
namespace {
constexpr std::uint32_t kPieceSize = 65535;
}

IdatStream::IdatStream(BufferedInput& input, std::uint32_t firstLength)
    : input_(input),
      start_(input.Position()),
      firstLength_(firstLength),
      piece_(kPieceSize),
      remaining_(firstLength),
      crc_(UpdateCrc32(0, TypeBytes(kIDAT))) {}

bool IdatStream::Rewind() {
  if (!input_.Seek(start_)) return false;
  remaining_ = firstLength_;
  crc_ = UpdateCrc32(0, TypeBytes(kIDAT));
  fileEnded_ = false;
  return true;
}

IdatStream::Place IdatStream::Here() const noexcept {
  return {input_.Position(), remaining_, crc_, fileEnded_};
}

bool IdatStream::Resume(const Place& place) {
  if (!input_.Seek(place.position)) return false;
  remaining_ = place.remaining;
  crc_ = place.crc;
  fileEnded_ = place.fileEnded;
  return true;
}

void IdatStream::TestCheckValue() {
  std::array<std::uint8_t, 4> stored{};
  if (fileEnded_ || input_.Read(stored) != stored.size() || BigEndian32(stored.data()) != crc_) {
    Fail(FaultKind::InvalidCrc);
  }
}

std::span<const std::uint8_t> IdatStream::NextPiece() {
  return NextPiece(piece_.span());
}

std::span<const std::uint8_t> IdatStream::NextPiece(std::span<std::uint8_t> room) {
  if (fileEnded_) return {};
  // A loop, because an IDAT chunk may be empty: its check value is tested too, and the search goes
  // on.
  while (remaining_ == 0) {
    // The check value and the next chunk's header in one read, and no
    // further: the data after them is read straight to where it is used.
    std::array<std::uint8_t, 12> between{};
    const std::size_t got = input_.ReadNoFurther(between);
    // The 12 bytes are check value, length and type. The check value is judged first, so a file
    // that ends right after a matching one reports missing image data, not a bad CRC.
    if (got < 4 || BigEndian32(between.data()) != crc_) Fail(FaultKind::InvalidCrc);
    if (got < between.size() || BigEndian32(between.data() + 8) != kIDAT) Fail(FaultKind::MissingMultipleIdat);
    remaining_ = BigEndian32(between.data() + 4);
    crc_ = UpdateCrc32(0, TypeBytes(kIDAT));
  }
  const std::uint32_t wanted = static_cast<std::uint32_t>(std::min<std::size_t>(remaining_, room.size()));
  const std::size_t got = input_.ReadNoFurther(room.first(wanted));
  remaining_ -= static_cast<std::uint32_t>(got);
  const auto piece = std::span<const std::uint8_t>(room).first(got);
  crc_ = UpdateCrc32(crc_, piece);
  // A file ending inside a chunk still yields the bytes it had; the call after that returns
  // nothing.
  if (got < wanted) fileEnded_ = true;
  return piece;
}

void IdatStream::Finish() {
  // The unread rest of the chunk (the end of the compressed stream) still
  // counts towards its check value.
  while (remaining_ > 0 && !fileEnded_) NextPiece();
  // A file that ended early fails here as a CRC fault, without a further read.
  TestCheckValue();
}

}  // namespace dotsmith::png
