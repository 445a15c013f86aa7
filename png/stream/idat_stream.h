// The compressed image data as one stream over consecutive IDAT chunks,
// testing each chunk's check value as its data is used up.
#pragma once

#include <cstdint>
#include <span>

#include "base/uninitialised_buffer.h"
#include "png/stream/buffered_input.h"

namespace dotsmith::png {

class IdatStream {
public:
  // The first IDAT chunk's length and type have just been read.
  IdatStream(BufferedInput& input, std::uint32_t firstLength);

  // The next piece of compressed data, at most 65535 bytes. Moving on to
  // the next chunk tests the used-up one's check value and requires the
  // next chunk to be IDAT. Empty when the file has ended.
  std::span<const std::uint8_t> NextPiece();
  // The same, read into `room` (not empty) and as long as it and the chunk allow.
  std::span<const std::uint8_t> NextPiece(std::span<std::uint8_t> room);

  // Decoding is over: passes over what is left of the current chunk and
  // tests its check value.
  void Finish();

  // Starts again at the first chunk's data; false when the source cannot go back.
  bool Rewind();

  // Where the stream is, to go on from there after reading further.
  struct Place {
    std::uint64_t position;
    std::uint32_t remaining;
    std::uint32_t crc;
    bool fileEnded;
  };
  [[nodiscard]] Place Here() const noexcept;
  // Goes back to `place`; false when the source cannot go back.
  bool Resume(const Place& place);

private:
  void TestCheckValue();

  BufferedInput& input_;
  std::uint64_t start_;  // where the first chunk's data begins
  std::uint32_t firstLength_;
  UninitialisedBuffer<std::uint8_t> piece_;
  std::uint32_t remaining_;  // bytes of the current chunk not read yet
  std::uint32_t crc_;
  bool fileEnded_ = false;
};

}  // namespace dotsmith::png
