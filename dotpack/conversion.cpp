/*
 * Takes a picture from its source to the encoder by one of two routes. If colour or geometry
 * matters, a ColourChain gathers the complete output bits before encoding starts; otherwise the
 * source's own bits stream straight through. Both routes end in the same fanout, which feeds the
 * layout, the bit counter and an optional watcher. Prepare belongs before Convert, which needs its
 * placement.
 */
#include "dotpack/conversion.h"

#include <bit>

#include "dotpack/binarizer.h"
#include "dotpack/colour_chain.h"
#include "dotpack/layout.h"
#if !DOTPACK_ONE_THREAD
#include "dotpack/rows_on_thread.h"
#endif

namespace dotpack {
namespace {

// Counts the set bits of the final rows (padding bits are 0).
class SetBitCounter final : public BitRowSink {
public:
  void Row(std::span<const std::uint8_t> bits) override {
    for (const std::uint8_t byte : bits) count += static_cast<unsigned>(std::popcount(byte));
  }
  std::uint64_t count = 0;
};

}  // namespace

Placement Prepare(PictureSource& picture, const Geometry& geometry) {
  Placement placement = Place({picture.Width(), picture.Height()}, geometry);
  const Size limit = ShrinkLimit(placement);
  if (limit != placement.source) picture.ShrinkHint(limit.width, limit.height);
  return placement;
}

Outcome Convert(PictureSource& picture, const Placement& placement, const PixelRule& rule, const Geometry& geometry,
                Shape shape, Encoder& encoder, BitRowSink* watcher) {
  Outcome outcome;
  outcome.size = placement.Output();
  LayoutStage layout(shape.layout, shape.bitOrder, outcome.size.width, encoder);
  BitRowFanout finalBits(outcome.size.width, rule.invert);
  SetBitCounter counter;
  finalBits.Add(layout);
  finalBits.Add(counter);
  if (watcher != nullptr) finalBits.Add(*watcher);
  if (NeedsColour(rule) || Reshapes(geometry)) {
    // The size is asked for again here because a shrink hint may have made it smaller than
    // placement.source.
    ColourChain chain(rule, geometry, placement, {picture.Width(), picture.Height()});
#if DOTPACK_ONE_THREAD
    picture.SendRgba(chain);
#else
    // Large pictures: the chain on a thread of its own, beside the decoder's.
    if (std::uint64_t{picture.Width()} * picture.Height() >= kRowsOnThreadFrom) {
      SendRgbaOnThread(picture, chain);
    } else {
      picture.SendRgba(chain);
    }
#endif
    const BitCanvas& bits = chain.Finish();
    outcome.transparent = chain.SawTransparency();
    // Encoding waits until the chain is finished, since a source that starts again discards the
    // bits gathered so far.
    encoder.Begin();
    for (std::uint32_t y = 0; y < bits.Height(); ++y) finalBits.Row(bits.RowAt(y));
  } else {
    // The reader's own bits are Dotsmith's rule exactly.
    encoder.Begin();
    picture.SendBits(finalBits);
  }
  // The layout writes to the encoder, so it has to finish before the encoder is ended.
  layout.Finish();
  encoder.End();
  outcome.setBits = counter.count;
  return outcome;
}

}  // namespace dotpack
