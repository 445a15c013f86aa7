// libFuzzer target: the deflate checker alone against zlib, on one zlib
// stream (its two header bytes passed over by both) and a limit. The
// checker's promise runs one way: where it vouches for n bytes, zlib must
// deliver at least n bytes before any error. Where it names a refusal of
// zlib's, zlib must stop right there with that message; and fed in pieces,
// it must judge as when fed the stream whole, up to the limit. Anything
// else is a finding.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "inflate/deflate_checker.h"

using dotsmith::inflate::DeflateChecker;
using dotsmith::inflate::Refusal;

namespace {

// The limit and the pieces, from the input's first four bytes, as the
// inflaters' target reads them (so that their seeds serve here too).
struct Parameters {
  std::uint32_t pieceSeed;  // 0: pieces of 65535 bytes; else sizes from a generator
  std::uint64_t outputLimit;
};

Parameters ParametersOf(std::span<const std::uint8_t> bytes) {
  return {bytes[0], 1 + ((std::uint64_t{bytes[2]} | (std::uint64_t{bytes[3]} << 8U)) << (bytes[1] / 32U))};
}

DeflateChecker Checked(std::span<const std::uint8_t> deflate, const Parameters& parameters, bool inPieces) {
  DeflateChecker checker(parameters.outputLimit);
  std::uint32_t state = parameters.pieceSeed;
  for (std::size_t at = 0; at < deflate.size();) {
    std::size_t size = deflate.size();
    if (inPieces) {
      size = 65535;
      if (state != 0) {
        state = state * 1103515245U + 12345U;
        size = 1 + (state >> 16U) % (std::size_t{1} << ((state >> 8U) % 17U));
      }
    }
    const std::size_t taken = std::min(size, deflate.size() - at);
    checker.Feed(deflate.subspan(at, taken));
    at += taken;
  }
  return checker;
}

struct ZlibOutcome {
  std::uint64_t delivered = 0;  // before it stopped
  const char* message = nullptr;
};

// zlib's raw inflate of the same deflate data until it fails, ends, wants
// more or has gone past `enough` bytes.
ZlibOutcome Inflated(std::span<const std::uint8_t> deflate, std::uint64_t enough) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) std::abort();
  std::vector<std::uint8_t> window(std::size_t{1} << 16);
  z.next_in = const_cast<Bytef*>(deflate.data());
  z.avail_in = static_cast<uInt>(deflate.size());
  ZlibOutcome outcome;
  while (outcome.delivered <= enough) {
    z.next_out = window.data();
    z.avail_out = static_cast<uInt>(window.size());
    const int code = inflate(&z, Z_NO_FLUSH);
    outcome.delivered = z.total_out;
    if (code == Z_DATA_ERROR) outcome.message = z.msg;
    if (code != Z_OK || z.avail_out != 0) break;
  }
  inflateEnd(&z);
  return outcome;
}

// zlib's message for each of its refusals that the checker names.
std::string_view ZlibMessage(Refusal refusal) {
  switch (refusal) {
    case Refusal::InvalidBlockType:
      return "invalid block type";
    case Refusal::InvalidStoredBlockLengths:
      return "invalid stored block lengths";
    case Refusal::TooManyLengthOrDistanceSymbols:
      return "too many length or distance symbols";
    case Refusal::InvalidCodeLengthsSet:
      return "invalid code lengths set";
    case Refusal::InvalidBitLengthRepeat:
      return "invalid bit length repeat";
    case Refusal::MissingEndOfBlockCode:
      return "invalid code -- missing end-of-block";
    case Refusal::InvalidLiteralLengthsSet:
      return "invalid literal/lengths set";
    case Refusal::InvalidDistancesSet:
      return "invalid distances set";
    case Refusal::InvalidLiteralLengthCode:
      return "invalid literal/length code";
    case Refusal::InvalidDistanceCode:
      return "invalid distance code";
    case Refusal::InvalidDistanceTooFarBack:
      return "invalid distance too far back";
    case Refusal::None:
    case Refusal::CannotTell:
      break;
  }
  return {};
}

[[noreturn]] void Finding(const char* what) {
  std::fprintf(stderr, "fuzz_deflate_checker: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kParameterBytes = 4;
  constexpr std::size_t kZlibHeader = 2;
  if (size < kParameterBytes + kZlibHeader) return -1;
  const Parameters parameters = ParametersOf(std::span(data, kParameterBytes));
  const auto deflate = std::span(data + kParameterBytes + kZlibHeader, size - kParameterBytes - kZlibHeader);

  const DeflateChecker checker = Checked(deflate, parameters, true);
  const DeflateChecker whole = Checked(deflate, parameters, false);
  // Beyond the limit, a stored block is vouched for as far as the piece that reaches the limit goes.
  const std::uint64_t limit = parameters.outputLimit;
  if (std::min(checker.Vouched(), limit) != std::min(whole.Vouched(), limit) || checker.Refused() != whole.Refused() ||
      checker.Reason() != whole.Reason())
    Finding("fed in pieces, the checker judged otherwise than fed the stream whole");

  const ZlibOutcome zlib = Inflated(deflate, checker.Vouched());
  if (zlib.delivered < checker.Vouched()) Finding("the checker vouched for bytes that zlib does not deliver");
  const std::string_view message = ZlibMessage(checker.Reason());
  if (!message.empty()) {
    if (zlib.delivered != checker.Vouched()) Finding("zlib went on where the checker names a refusal of zlib's");
    if (zlib.message == nullptr || message != zlib.message)
      Finding("zlib refused otherwise than the checker says it does");
  }
  return 0;
}
