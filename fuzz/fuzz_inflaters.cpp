// libFuzzer target: inflates one zlib stream with zlib and with the fast
// inflater under the same feeding (pieces of input, rooms of output, the
// bytes the rows need), as the image data decoder feeds them, the checker's
// verdict fed the same pieces as the fast path feeds it. The fast inflater
// may give up on any stream (zlib then decodes it again); where it does not
// and the checker vouches for the rows once complete, it must deliver
// exactly zlib's bytes, and zlib must have delivered all of them without
// complaint. Any difference is a finding.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "inflate/zlib_inflater.h"
#include "png/fast/checker_verdict.h"
#include "png/fast/fast_inflater.h"

using dotsmith::inflate::Inflater;

namespace {

// How the decoder feeds the inflater, taken from the input's first bytes.
struct Feeding {
  std::uint32_t pieceSeed;    // 0: pieces of 65535 bytes; else sizes from a generator
  std::size_t room;           // output room a call gets at most
  std::uint64_t outputLimit;  // bytes the rows need
};

Feeding FeedingOf(std::span<const std::uint8_t> parameters) {
  static constexpr std::array<std::size_t, 6> kRooms = {1, 7, 258, 4096, 65536, std::size_t{1} << 18};
  return {parameters[0], kRooms[parameters[1] % kRooms.size()],
          1 + ((std::uint64_t{parameters[2]} | (std::uint64_t{parameters[3]} << 8U)) << (parameters[1] / 32U))};
}

class Pieces {
public:
  Pieces(std::span<const std::uint8_t> stream, std::uint32_t seed) : stream_(stream), state_(seed) {}
  std::span<const std::uint8_t> Next() {
    std::size_t size = 65535;
    if (state_ != 0) {
      state_ = state_ * 1103515245U + 12345U;
      size = 1 + (state_ >> 16U) % (std::size_t{1} << ((state_ >> 8U) % 17U));
    }
    const std::size_t taken = std::min(size, stream_.size() - position_);
    const auto piece = stream_.subspan(position_, taken);
    position_ += taken;
    return piece;
  }

private:
  std::span<const std::uint8_t> stream_;
  std::uint32_t state_;
  std::size_t position_ = 0;
};

struct Outcome {
  bool complete = false;  // every byte the rows need was delivered
  bool gaveUp = false;
  int code = Z_OK;  // zlib's result where it failed
  std::vector<std::uint8_t> output;
};

// The decoder's loop, with the decoder's reading of each result; `taken`
// sees each piece as the inflater is given it.
template <class AnInflater, class Taken>
Outcome Run(AnInflater& inflater, std::span<const std::uint8_t> stream, const Feeding& feeding, const Taken& taken) {
  Outcome outcome;
  outcome.output.resize(static_cast<std::size_t>(feeding.outputLimit));
  Pieces pieces(stream, feeding.pieceSeed);
  std::size_t total = 0;
  bool outputFull = false;
  while (true) {
    if (inflater.NeedsInput() && !outputFull) {
      const auto piece = pieces.Next();
      if (piece.empty()) break;  // the data has ended
      taken(piece);
      inflater.SetInput(piece);
    }
    const std::size_t room = std::min(feeding.room, outcome.output.size() - total);
    const Inflater::Result result = inflater.Inflate(std::span(outcome.output).subspan(total, room));
    outputFull = result.produced == room;
    total += result.produced;
    if (total == outcome.output.size()) {
      outcome.complete = true;
      break;
    }
    if (result.code == dotsmith::png::FastInflater::kGaveUp) {
      outcome.gaveUp = true;
      break;
    }
    if ((result.code == Z_STREAM_END && !inflater.NeedsInput()) || result.code == Z_NEED_DICT ||
        (result.code < 0 && !(result.code == Z_BUF_ERROR && inflater.NeedsInput()))) {
      outcome.code = result.code;
      break;
    }
  }
  outcome.output.resize(total);
  return outcome;
}

[[noreturn]] void Finding(const char* what) {
  std::fprintf(stderr, "fuzz_inflaters: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kParameterBytes = 4;
  if (size < kParameterBytes) return -1;
  const Feeding feeding = FeedingOf(std::span(data, kParameterBytes));
  const auto stream = std::span(data + kParameterBytes, size - kParameterBytes);

  Inflater zlib;
  const Outcome expected = Run(zlib, stream, feeding, [](std::span<const std::uint8_t> /*piece*/) {});
  static const std::optional<dotsmith::inflate::IsalLibrary> isal = dotsmith::inflate::SystemIsal();
  if (!isal) Finding("ISA-L cannot be loaded");
  dotsmith::png::FastInflater fast(*isal);
  dotsmith::png::CheckerVerdict verdict(feeding.outputLimit);
  Outcome actual = Run(fast, stream, feeding, [&verdict](std::span<const std::uint8_t> piece) {
    if (!verdict.Reached()) verdict.Feed(piece);
  });
  if (actual.complete && !verdict.Vouches()) {
    actual.complete = false;
    actual.gaveUp = true;
  }

  const std::size_t common = std::min(expected.output.size(), actual.output.size());
  if (!std::equal(actual.output.begin(), actual.output.begin() + static_cast<std::ptrdiff_t>(common),
                  expected.output.begin())) {
    Finding("the two inflaters delivered different bytes");
  }
  // Anything short of complete rows takes the decoder to a failure, which
  // zlib then judges again from the start.
  if (actual.complete && !expected.complete) Finding("the fast inflater completed the rows where zlib did not");
  return 0;
}
