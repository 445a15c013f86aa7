// Inflating through ISA-L, several times faster than zlib, on the streams
// whose verdict it shares with zlib; on any other it gives up, and the image
// data is decoded again from its start with zlib, whose verdict stands.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "inflate/isal_library.h"
#include "inflate/zlib_inflater.h"
#include "png/fast/background_checker.h"

struct inflate_state;

namespace dotsmith::png {

class FastInflater {
public:
  // Not one of zlib's results: decode again from the start with zlib.
  static constexpr int kGaveUp = 100;

  // Inflates through `isal`, which must outlive it. `outputLimit`: the bytes
  // the rows need; nothing after them is judged.
  FastInflater(const inflate::IsalLibrary& isal, std::uint64_t outputLimit);
  // The same, its input pieces read from `ring`, which the checker reads
  // too, as its reader `checkerReader`.
  FastInflater(const inflate::IsalLibrary& isal, std::uint64_t outputLimit, PieceRing& ring, std::size_t checkerReader);
  ~FastInflater();
  FastInflater(const FastInflater&) = delete;
  FastInflater& operator=(const FastInflater&) = delete;
  FastInflater(FastInflater&&) = delete;
  FastInflater& operator=(FastInflater&&) = delete;

  [[nodiscard]] bool NeedsInput() const noexcept;
  void SetInput(std::span<const std::uint8_t> input);
  // Z_OK while all is well; kGaveUp once the stream is one whose verdict is
  // zlib's alone (damaged, ended before the limit, unusual header, refused
  // by the checker) and from then on.
  inflate::Inflater::Result Inflate(std::span<std::uint8_t> output);
  // Once the rows are complete: whether zlib would have delivered them all
  // without complaint, as the checker found (waiting for it). When not, zlib
  // decodes the data again.
  [[nodiscard]] bool Confirms();

private:
  const inflate::IsalLibrary& isal_;
  std::unique_ptr<inflate_state> state_;
  BackgroundChecker checker_;
  std::array<std::uint8_t, 2> header_{};  // the zlib header, taken before the deflate data
  std::size_t headerBytes_ = 0;
  bool gaveUp_ = false;
};

}  // namespace dotsmith::png
