#include "dotpack/colour_chain.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "dotpack/binarizer.h"
#include "dotpack/resampler.h"

namespace dotpack {
namespace {

// Composites each pixel over the background, before scaling mixes pixels:
// a transparent pixel's colour then counts for nothing. The result is opaque.
class Flattener final : public RgbaRowSink {
public:
  Flattener(std::uint8_t background, RgbaRowSink& next) : background_(background), next_(next) {}
  void Row(std::span<const std::uint8_t> rgba) override {
    row_.resize(rgba.size());
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
      for (std::size_t c = 0; c < 3; ++c) row_[i + c] = Composite(rgba[i + c], rgba[i + 3], background_);
      row_[i + 3] = 255;
    }
    next_.Row(row_);
  }

private:
  std::uint8_t background_;
  RgbaRowSink& next_;
  std::vector<std::uint8_t> row_;
};

// The source's axes against the output's: the placement's output axes, swapped when turned by a quarter.
AxisScale SourceAxis(std::uint32_t sent, const AxisPlacement& output, bool mirrored) {
  AxisScale axis{sent, output.scaled, output.visible};
  if (mirrored) axis.wanted.first = output.scaled - output.visible.first - output.visible.count;
  return axis;
}

// Whether every pixel of an RGBA row is opaque: the opacities of two pixels
// at a time, without a branch a pixel.
bool AllOpaque(std::span<const std::uint8_t> rgba) noexcept {
  // The opacities' bytes of two pixels read as one 64-bit word, whatever the byte order.
  constexpr std::array<std::uint8_t, 8> kOpacityBytes = {0, 0, 0, 0xFF, 0, 0, 0, 0xFF};
  std::uint64_t mask = 0;
  std::memcpy(&mask, kOpacityBytes.data(), sizeof mask);
  std::uint64_t opaque = mask;
  std::size_t i = 0;
  for (; i + 8 <= rgba.size(); i += 8) {
    std::uint64_t pair = 0;
    std::memcpy(&pair, rgba.data() + i, sizeof pair);
    opaque &= pair;
  }
  std::uint8_t last = 255;
  for (i += 3; i < rgba.size(); i += 4) last &= rgba[i];
  return (opaque & mask) == mask && last == 255;
}

}  // namespace

ColourChain::ColourChain(const PixelRule& rule, const Geometry& geometry, const Placement& placement, Size sent)
    : rule_(rule), reshapes_(Reshapes(geometry)), background_(geometry.background), placement_(placement), sent_(sent) {
  Build();
}

void ColourChain::Build() {
  transparent_ = false;
  flattener_.reset();
  resampler_.reset();
  canvas_.reset();
  binarizer_.reset();
  const Size output = placement_.Output();
  bits_ = std::make_unique<BitCanvas>(output.width, output.height);
  binarizer_ = MakeBinarizer(rule_, output.width, *bits_);
  first_ = binarizer_.get();
  if (!reshapes_) return;

  // What the picture does not cover: for a mask, black is transparent.
  const std::uint8_t shade = background_ == Background::White ? 255 : 0;
  const std::uint8_t opacity = rule_.alphaOver == AlphaOver::Mask ? shade : 255;
  canvas_ =
      std::make_unique<CanvasStage>(placement_, std::array<std::uint8_t, 4>{shade, shade, shade, opacity}, *binarizer_);
  const Orientation o = placement_.orientation;
  const AxisPlacement& across = o.transpose ? placement_.y : placement_.x;
  const AxisPlacement& down = o.transpose ? placement_.x : placement_.y;
  resampler_ =
      MakeResampler(SourceAxis(sent_.width, across, o.mirrorX), SourceAxis(sent_.height, down, o.mirrorY), *canvas_);
  first_ = resampler_.get();
  if (rule_.alphaOver == AlphaOver::Black || rule_.alphaOver == AlphaOver::White) {
    flattener_ = std::make_unique<Flattener>(rule_.alphaOver == AlphaOver::White ? 255 : 0, *resampler_);
    first_ = flattener_.get();
  }
}

void ColourChain::Row(std::span<const std::uint8_t> rgba) {
  if (!transparent_) transparent_ = !AllOpaque(rgba);
  first_->Row(rgba);
}

const BitCanvas& ColourChain::Finish() {
  if (canvas_) canvas_->Finish();
  return *bits_;
}

}  // namespace dotpack
