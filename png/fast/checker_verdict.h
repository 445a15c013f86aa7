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
  // zlib would refuse something before the limit, or the checker cannot tell.
  [[nodiscard]] bool Refused() const noexcept { return checker_.Refused(); }
  // zlib delivers every byte up to the limit without complaint.
  [[nodiscard]] bool Vouches() const noexcept { return !checker_.Refused() && checker_.Vouched() >= outputLimit_; }

private:
  inflate::DeflateChecker checker_;
  std::uint64_t outputLimit_;
  std::size_t headerLeft_ = 2;  // the zlib header's bytes, which the checker does not take
};

}  // namespace dotsmith::png
