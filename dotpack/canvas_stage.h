// The scaled picture's visible part on the output: turned and mirrored, with
// the background where it does not reach. Rows that keep their order pass
// straight through; turning by a quarter or mirroring top to bottom holds
// the visible part (at the output's scale, 4 bytes a pixel) until its last
// row has come.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "dotpack/placement.h"
#include "picture/rows.h"

namespace dotpack {

class CanvasStage final : public RgbaRowSink {
public:
  // `background` is one RGBA pixel.
  CanvasStage(const Placement& placement, std::array<std::uint8_t, 4> background, RgbaRowSink& next);
  // The visible part's rows in the source's orientation, top row first.
  void Row(std::span<const std::uint8_t> rgba) override;
  // Sends whatever rows of the output are still due.
  void Finish();

private:
  void SendBackgroundRows(std::uint32_t upTo);
  // The output row holding `picture` (visible pixels in output order) between the background.
  void SendRow(std::span<const std::uint8_t> picture);

  Placement placement_;
  RgbaRowSink& next_;
  bool holds_;
  std::uint32_t received_ = 0;
  std::uint32_t sent_ = 0;
  std::vector<std::uint8_t> background_;  // a whole row of it
  std::vector<std::uint8_t> row_;
  std::vector<std::uint8_t> held_;  // the visible part, in the source's orientation
  std::vector<std::uint8_t> picture_;
};

}  // namespace dotpack
