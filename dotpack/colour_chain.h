// The stages a picture's RGBA rows pass to become the output's bits: the
// background composited, the picture scaled, turned and placed, the pixel
// rule, and the bits kept whole. The source may start sending again at any
// time: every stage is then built anew and the bits so far forgotten.
#pragma once

#include <memory>

#include "dotpack/bit_canvas.h"
#include "dotpack/canvas_stage.h"
#include "dotpack/options.h"
#include "dotpack/placement.h"
#include "picture/rows.h"

namespace dotpack {

class ColourChain final : public RgbaRowSink {
public:
  // `sent` is the size the source sends, which may be below the placement's
  // source size after a shrink hint.
  ColourChain(const PixelRule& rule, const Geometry& geometry, const Placement& placement, Size sent);

  void Row(std::span<const std::uint8_t> rgba) override;
  [[nodiscard]] bool CanStartAgain() const override { return true; }
  void StartAgain() override { Build(); }

  // After the last row: the output's bits.
  const BitCanvas& Finish();
  // Whether any pixel sent was less than opaque.
  [[nodiscard]] bool SawTransparency() const noexcept { return transparent_; }

private:
  void Build();

  PixelRule rule_;
  bool reshapes_;
  Background background_;
  Placement placement_;
  Size sent_;
  bool transparent_ = false;
  // Built in this order, each feeding the one before it.
  std::unique_ptr<BitCanvas> bits_;
  std::unique_ptr<RgbaRowSink> binarizer_;
  std::unique_ptr<CanvasStage> canvas_;
  std::unique_ptr<RgbaRowSink> resampler_;
  std::unique_ptr<RgbaRowSink> flattener_;
  RgbaRowSink* first_ = nullptr;
};

}  // namespace dotpack
