// Inflating through ISA-L, several times faster than zlib, on the streams
// whose verdict it shares with zlib: those the deflate checker vouches for
// (see checker_verdict.h), judged beside it. On any other stream it gives up,
// and the image data is decoded again from its start with zlib, whose
// verdict stands.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "inflate/isal_library.h"
#include "inflate/zlib_inflater.h"

struct inflate_state;

namespace dotsmith::png {

class FastInflater {
public:
  // Not one of zlib's results: decode again from the start with zlib.
  static constexpr int kGaveUp = 100;

  // Inflates through `isal`, which must outlive it.
  explicit FastInflater(const inflate::IsalLibrary& isal);
  ~FastInflater();
  FastInflater(const FastInflater&) = delete;
  FastInflater& operator=(const FastInflater&) = delete;
  FastInflater(FastInflater&&) = delete;
  FastInflater& operator=(FastInflater&&) = delete;

  [[nodiscard]] bool NeedsInput() const noexcept;
  void SetInput(std::span<const std::uint8_t> input);
  // Bytes of the last input not taken yet.
  [[nodiscard]] std::size_t UnusedInput() const noexcept;
  // Z_OK while all is well; kGaveUp once the stream is one whose verdict is
  // zlib's alone (damaged, ended before the rows, unusual header) and from
  // then on.
  inflate::Inflater::Result Inflate(std::span<std::uint8_t> output);

private:
  // The input ISA-L gets in one call, so that each call ends soon even where
  // the input gives next to no output and a verdict against the stream is
  // seen early.
  static constexpr std::size_t kInputPerCall = std::size_t{16} << 10;

  const inflate::IsalLibrary& isal_;
  std::unique_ptr<inflate_state> state_;
  std::span<const std::uint8_t> pending_;  // the input after what ISA-L has been given
  std::array<std::uint8_t, 2> header_{};   // the zlib header, taken before the deflate data
  std::size_t headerBytes_ = 0;
  bool gaveUp_ = false;
};

}  // namespace dotsmith::png
