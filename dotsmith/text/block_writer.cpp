/*
 * Gathers text in one batch buffer and hands it to the file through WriteBlocks. Write copies text
 * in, Reserve and Commit let a formatter fill the buffer in place, and AppendPieces lends the same
 * buffer to WriteInTurns as its carry. All of them share one account: the used_ bytes in the batch
 * follow the written_ bytes already in the file. Create has to come before any text, and Close
 * last, as only it sends out a final partial block.
 */
#include "dotsmith/text/block_writer.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <cwchar>
#include <new>
#include <system_error>

#include "core/failures.h"
#include "dotsmith/text/in_turn_writer.h"

namespace dotsmith {

BlockWriter::BlockWriter(platform::NativeString path, std::size_t batchBlocks)
    : path_(std::move(path)), batch_(kBlockSize * std::max<std::size_t>(batchBlocks, 1)) {
  if (Utf16Length(path_) > kMaxPathLength) Fail(3);
}

void BlockWriter::Fail(platform::ErrorCode code) const {
  RaiseInOutError(code, path_);
}

void BlockWriter::Create() {
  platform::ErrorCode error = 0;
  file_ = platform::OutputFile::Create(path_, error);
  if (!file_) Fail(error);
}

void BlockWriter::FlushBlocks(std::size_t count) {
  const platform::ErrorCode error = WriteBlocks(*file_, std::string_view(batch_.data(), count), written_);
  if (error != 0) Fail(error);
  std::memmove(batch_.data(), batch_.data() + count, used_ - count);
  used_ -= count;
}

void BlockWriter::Write(std::string_view text) {
  while (!text.empty()) {
    const std::size_t count = std::min(text.size(), batch_.size() - used_);
    std::memcpy(batch_.data() + used_, text.data(), count);
    used_ += count;
    text.remove_prefix(count);
    // Flushing a full batch at once leaves free room for the next pass, so each pass copies
    // something and the loop ends.
    if (used_ == batch_.size()) FlushBlocks(used_);
  }
}

std::span<char> BlockWriter::Reserve(std::size_t size) {
  if (batch_.size() - used_ < size) {
    // With 300 bytes used, 256 go out and 44 stay at the front.
    if (used_ >= kBlockSize) FlushBlocks(used_ - used_ % kBlockSize);
    // With 44 bytes kept, a request for 1000 gets (44 + 1000 + 127) / 128 * 128 = 1152 bytes, so a
    // full batch is still whole blocks.
    if (batch_.size() - used_ < size) {
      // Too small a batch for this text: a larger one, of whole blocks.
      UninitialisedBuffer<char> larger((used_ + size + kBlockSize - 1) / kBlockSize * kBlockSize);
      std::memcpy(larger.data(), batch_.data(), used_);
      batch_ = std::move(larger);
    }
  }
  return batch_.span().subspan(used_, size);
}

void BlockWriter::Commit(std::size_t size) {
  assert(size <= batch_.size() - used_);
  used_ += size;
  if (used_ == batch_.size()) FlushBlocks(used_);
}

void BlockWriter::AppendPieces(const TextPieces& pieces) {
  // Rounds the division up instead of multiplying count by capacity, which could overflow: at 1000
  // bytes a piece, 4195 pieces are enough.
  const bool large = pieces.capacity > 0 && pieces.count >= (kInTurnsFrom + pieces.capacity - 1) / pieces.capacity;
  if (large && AppendInTurns(pieces)) return;
  for (std::size_t i = 0; i < pieces.count; ++i) {
    AppendFormatted(pieces.capacity, [&](std::span<char> room) { return pieces.format(i, room); });
  }
}

bool BlockWriter::AppendInTurns(const TextPieces& pieces) {
  // What goes in front of the pieces is less than a block.
  if (used_ >= kBlockSize) FlushBlocks(used_ - used_ % kBlockSize);
  InTurnOutcome outcome{};
  try {
    outcome = WriteInTurns(*file_, written_, batch_.span(), used_, pieces, kInTurnsChunk);
  } catch (const std::system_error&) {
    // Threads and buffers are obtained before any formatting, so the batch is unchanged and the
    // caller can start again at piece 0.
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  written_ = outcome.written;
  used_ = outcome.carried;
  if (outcome.error != 0) Fail(outcome.error);
  return true;
}

void BlockWriter::Close() {
  if (used_ > 0) FlushBlocks(used_);
  const platform::ErrorCode error = file_->Close();
  file_.reset();
  if (error != 0) Fail(error);
}

std::size_t Utf16Length(std::wstring_view path) noexcept {
#if WCHAR_MAX <= 0xFFFF
  return path.size();  // wchar_t is UTF-16 already, as on Windows
#else
  // A code point above the BMP takes two UTF-16 units.
  std::size_t units = 0;
  for (const wchar_t c : path) units += static_cast<std::uint32_t>(c) > 0xFFFFU ? 2 : 1;
  return units;
#endif
}

std::size_t Utf16Length(std::string_view path) noexcept {
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < path.size()) {
    const auto lead = static_cast<unsigned char>(path[i]);
    std::size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF)
      length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
      length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
      length = 4;
    // The bound is tested first, so the loop below never reads past the end.
    bool valid = length > 1 && i + length <= path.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      valid = (static_cast<unsigned char>(path[i + k]) & 0xC0U) == 0x80U;
    }
    // A cut-off E2 82 at the end counts as two units, one for each byte.
    if (!valid) length = 1;
    units += length == 4 ? 2 : 1;
    i += length;
  }
  return units;
}

}  // namespace dotsmith
