// The deflate checker's verdict on one zlib stream, fed the stream's pieces
// as they come, its two header bytes included: whether zlib would deliver the
// bytes the rows need without complaint. The fast path feeds it on a thread of
// its own; tests and fuzzing feed it the same way, on theirs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "inflate/deflate_checker.h"

namespace dotsmith::png {

class CheckerVerdict {
public:
  // `outputLimit`: the bytes the rows need; nothing after them is judged.
  explicit CheckerVerdict(std::uint64_t outputLimit);

  // The stream's next bytes.
  void Feed(std::span<const std::uint8_t> piece);
  // Nothing fed from now on can change the verdict.
  [[nodiscard]] bool Reached() const noexcept { return Refused() || Vouches(); }
  // zlib would refuse something before the limit, the checker cannot tell,
  // or the stream is one that zlib alone inflates faster.
  [[nodiscard]] bool Refused() const noexcept { return checker_.Refused() || TooManyBlocks(); }
  // zlib delivers every byte up to the limit without complaint.
  [[nodiscard]] bool Vouches() const noexcept { return !Refused() && checker_.Vouched() >= outputLimit_; }

  // ISA-L spends about ten times zlib's time on each block header, so a
  // stream of blocks that hold next to nothing (a million empty ones, say)
  // is slower through the fast path than through zlib alone. Past the first
  // blocks, each must hold this much output on average; an encoder's blocks
  // hold many kilobytes.
  static constexpr std::uint64_t kFreeBlocks = 4096;
  static constexpr std::uint64_t kLeastBlockBytes = 256;

private:
  [[nodiscard]] bool TooManyBlocks() const noexcept {
    return checker_.Blocks() > kFreeBlocks && checker_.Blocks() - kFreeBlocks > checker_.Vouched() / kLeastBlockBytes;
  }

  inflate::DeflateChecker checker_;
  std::uint64_t outputLimit_;
  std::size_t headerLeft_ = 2;  // the zlib header's bytes, which the checker does not take
};

}  // namespace dotsmith::png
