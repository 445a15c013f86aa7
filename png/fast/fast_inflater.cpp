#include "png/fast/fast_inflater.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <limits>

namespace dotsmith::png {
namespace {

// ISA-L judges distances by its own 32 KiB window and knows no preset
// dictionary, so only that window without a dictionary is left to it.
bool LeftToIsal(const std::array<std::uint8_t, 2>& header) noexcept {
  const unsigned method = header[0] & 0x0FU;
  const unsigned windowBits = (header[0] >> 4U) + 8U;
  const bool dictionary = (header[1] & 0x20U) != 0;
  return (header[0] * 256U + header[1]) % 31U == 0 && method == 8 && windowBits == 15 && !dictionary;
}

std::unique_ptr<inflate_state> StartedState(const inflate::IsalLibrary& isal) {
  auto state = std::make_unique_for_overwrite<inflate_state>();
  isal.InflateInit(state.get());
  state->crc_flag = ISAL_DEFLATE;  // the zlib header is read here, and the check value never counts
  return state;
}

}  // namespace

FastInflater::FastInflater(const inflate::IsalLibrary& isal) : isal_(isal), state_(StartedState(isal)) {}

FastInflater::~FastInflater() = default;

bool FastInflater::NeedsInput() const noexcept {
  return state_->avail_in == 0 && pending_.empty();
}

std::size_t FastInflater::UnusedInput() const noexcept {
  return state_->avail_in + pending_.size();
}

void FastInflater::SetInput(std::span<const std::uint8_t> input) {
  while (headerBytes_ < header_.size() && !input.empty()) {
    header_[headerBytes_++] = input.front();
    input = input.subspan(1);
    if (headerBytes_ == header_.size() && !LeftToIsal(header_)) gaveUp_ = true;
  }
  pending_ = input;
  state_->avail_in = 0;
}

inflate::Inflater::Result FastInflater::Inflate(std::span<std::uint8_t> output) {
  if (gaveUp_) return {kGaveUp, 0};
  if (headerBytes_ < header_.size()) return {Z_OK, 0};
  constexpr std::size_t kMaxOutput = std::numeric_limits<std::uint32_t>::max();
  if (state_->avail_in == 0 && !pending_.empty()) {
    const std::span<const std::uint8_t> given = pending_.first(std::min(pending_.size(), kInputPerCall));
    pending_ = pending_.subspan(given.size());
    // ISA-L's interface is not const-correct; it never writes through next_in.
    state_->next_in = const_cast<std::uint8_t*>(given.data());  // NOLINT(cppcoreguidelines-pro-type-const-cast)
    state_->avail_in = static_cast<std::uint32_t>(given.size());
  }
  state_->next_out = output.data();
  state_->avail_out = static_cast<std::uint32_t>(std::min(output.size(), kMaxOutput));
  const std::uint32_t before = state_->avail_out;
  const int result = isal_.Inflate(state_.get());
  const std::size_t produced = before - state_->avail_out;
  // An end before the rows are complete is a failure, and failures are zlib's to judge.
  const bool ended = state_->block_state == ISAL_BLOCK_FINISH || state_->block_state == ISAL_BLOCK_INPUT_DONE;
  if (result != ISAL_DECOMP_OK || (ended && produced == 0)) {
    gaveUp_ = true;
    return {kGaveUp, 0};
  }
  return {Z_OK, produced};
}

}  // namespace dotsmith::png
