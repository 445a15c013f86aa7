#include "png/fast/fast_path.h"

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <stop_token>
#include <thread>

#include "base/caught.h"
#include "png/fast/checker_verdict.h"
#include "png/fast/fast_inflater.h"
#include "png/fast/read_ahead.h"
#include "png/fast/row_strips.h"
#include "png/fast/slot_ring.h"
#include "png/rows/inflate_feed.h"
#include "png/rows/pass_cursor.h"

namespace dotsmith::png {
namespace {

constexpr std::uint64_t kBytePixelsFrom = std::uint64_t{1} << 20;
constexpr std::uint64_t kSmallPixelsFrom = std::uint64_t{8} << 20;

using Feed = InflateFeed<FastInflater, ReadAhead>;

// The thread's name in profiles and debuggers (at most 15 characters).
void Name(const char* name) noexcept {
  pthread_setname_np(pthread_self(), name);
}

// The checking thread's work: the stream from the ring until the verdict is
// reached or the ring ends.
void Check(SlotRing& pieces, CheckerVerdict& verdict, const std::stop_token& stop) {
  while (!verdict.Reached()) {
    const auto piece = pieces.Take(ReadAhead::kChecker, stop);
    if (!piece) return;
    verdict.Feed(piece->bytes);
    pieces.Release(ReadAhead::kChecker, piece->index);
  }
}

// The inflating, on the owner's thread: every row into the strips, whole rows
// to a strip; true once all are complete, false when the inflater gave up,
// the checker cannot vouch or the unfiltering stopped.
bool InflateIntoStrips(Feed& feed, SlotRing& strips, const ImageHeader& header, const std::atomic<bool>& cannotVouch) {
  PassCursor cursor(header);
  while (!cursor.Done()) {
    if (cannotVouch.load(std::memory_order_relaxed)) return false;
    const auto strip = strips.Acquire({});
    if (!strip) return false;
    const std::span<std::uint8_t> rows = strip->bytes.first(cursor.AdvanceWithin(strip->bytes.size()));
    std::size_t filled = 0;
    while (filled < rows.size()) {
      // A verdict against the stream ends the attempt at once: zlib decodes anyway.
      if (cannotVouch.load(std::memory_order_relaxed)) break;
      const auto produced = feed.Inflate(rows.subspan(filled));
      if (!produced) break;
      filled += *produced;
    }
    strips.Publish(*strip, filled);
    if (filled < rows.size()) return false;
  }
  return true;
}

}  // namespace

bool FastPathPays(const ImageHeader& header) {
  const std::uint64_t rows = PassCursor(header).TotalBytes();
  return rows >= (BitsPerPixel(header) >= 8 ? kBytePixelsFrom : kSmallPixelsFrom);
}

bool DecodeOnThreads(IdatStream& input, const ImageHeader& header, std::size_t stride, const inflate::IsalLibrary& isal,
                     UnfilteredRowSink& sink) {
  SlotRing pieces(ReadAhead::kSlots, ReadAhead::kSlotSize, ReadAhead::kReaders);
  SlotRing strips(kStrips, StripBytes(header, stride), 1);
  ReadAhead readAhead(input, pieces);
  Feed feed(readAhead, isal);
  CheckerVerdict verdict(PassCursor(header).TotalBytes());
  std::atomic<bool> cannotVouch = false;
  std::exception_ptr checking;
  std::exception_ptr unfiltering;
  std::exception_ptr inflating;
  bool complete = false;
  {
    // Start. Each thread ends by closing or leaving its ring, so that none
    // waits for it in vain; should one fail to start, those started are
    // stopped and joined as the block is left.
    std::jthread reader([&](const std::stop_token& stop) {
      Name("png-read-ahead");
      readAhead.Read(stop);  // reading failures count where the inflating needs the data
    });
    std::jthread checker([&](const std::stop_token& stop) {
      Name("png-check");
      checking = Caught([&] { Check(pieces, verdict, stop); });
      if (checking || verdict.Refused()) cannotVouch = true;
      pieces.Leave(ReadAhead::kChecker);
    });
    std::jthread unfilterer([&](const std::stop_token& stop) {
      Name("png-unfilter");
      unfiltering = Caught([&] { UnfilterStrips(strips, header, sink, stop); });
      strips.Leave(kUnfilterer);
    });
    inflating = Caught([&] { complete = InflateIntoStrips(feed, strips, header, cannotVouch); });

    // Stop. Rows complete means nothing after them matters: the reading stops
    // where it is, and the checker judges what was read by then. Otherwise
    // zlib decodes again, and neither the rows nor the verdict are waited for.
    reader.request_stop();
    reader.join();
    if (complete) {
      strips.Close();
    } else {
      unfilterer.request_stop();
    }
    unfilterer.join();
    if (!complete || unfiltering) checker.request_stop();
    checker.join();
  }
  // The failures, in the order they count: the unfiltering's concerns rows
  // before the inflating's. The checker's (memory, say) only means that it
  // cannot vouch, as with every other doubt: zlib decodes again.
  if (unfiltering) std::rethrow_exception(unfiltering);
  if (inflating) std::rethrow_exception(inflating);
  if (!complete || checking || !verdict.Vouches()) return false;
  readAhead.FinishAfterRows(feed.Decompressor().UnusedInput());
  return true;
}

}  // namespace dotsmith::png
