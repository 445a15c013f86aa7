#include "dotpack/resampler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "dotpack/linear_light.h"

namespace dotpack {
namespace {

// Each opacity from 0 to 1, as v / 255.0 gives it: a look-up costs less than a division.
const std::array<double, 256>& OpacityLevels() noexcept {
  static const std::array<double, 256> levels = [] {
    std::array<double, 256> made{};
    for (std::size_t v = 0; v < made.size(); ++v) made[v] = static_cast<double>(v) / 255.0;
    return made;
  }();
  return levels;
}

// Along an axis, source pixel k covers [k * scaled, (k + 1) * scaled) and
// output pixel i covers [i * source, (i + 1) * source), in whole units.
struct Interval {
  std::uint64_t begin;
  std::uint64_t end;
};

Interval SourceInterval(const AxisScale& axis, std::uint64_t k) noexcept {
  return {k * axis.scaled, (k + 1) * axis.scaled};
}

Interval OutputInterval(const AxisScale& axis, std::uint64_t i) noexcept {
  return {i * axis.source, (i + 1) * axis.source};
}

std::uint64_t Overlap(Interval a, Interval b) noexcept {
  const std::uint64_t begin = std::max(a.begin, b.begin);
  const std::uint64_t end = std::min(a.end, b.end);
  return end > begin ? end - begin : 0;
}

// The source pixels that an output pixel covers, with their weights.
struct Taps {
  std::uint32_t first;  // the first source pixel, relative to the first one used
  std::uint32_t count;
  std::size_t weights;  // where its weights start in the shared list
};

class Resampler final : public RgbaRowSink {
public:
  Resampler(AxisScale x, AxisScale y, RgbaRowSink& next) : x_(x), y_(y), next_(next), nextOutput_(y.wanted.first) {
    PlanColumns();
    line_.resize(4 * std::size_t{x.wanted.count});
    sums_.assign(4 * std::size_t{x.wanted.count}, 0.0);
    out_.resize(4 * std::size_t{x.wanted.count});
    // Sums are in units of source x source: one for all each output pixel covers.
    scale_ = 1.0 / (static_cast<double>(x.source) * static_cast<double>(y.source));
  }

  void Row(std::span<const std::uint8_t> rgba) override {
    const std::uint64_t k = row_++;
    if (nextOutput_ == y_.wanted.first + y_.wanted.count) return;
    const Interval source = SourceInterval(y_, k);
    if (OutputInterval(y_, nextOutput_).begin >= source.end) return;  // above the wanted rows
    Horizontal(rgba);
    while (nextOutput_ < y_.wanted.first + y_.wanted.count) {
      const Interval output = OutputInterval(y_, nextOutput_);
      const auto weight = static_cast<double>(Overlap(output, source));
      for (std::size_t c = 0; c < sums_.size(); ++c) sums_[c] += weight * line_[c];
      if (output.end > source.end) break;  // goes on into the next source row
      Emit();
      ++nextOutput_;
    }
  }

private:
  // For each wanted column, which source columns it covers and by how much.
  void PlanColumns() {
    const std::uint64_t firstWanted = x_.wanted.first;
    firstColumn_ = static_cast<std::uint32_t>(OutputInterval(x_, firstWanted).begin / x_.scaled);
    std::uint32_t last = firstColumn_;
    taps_.reserve(x_.wanted.count);
    for (std::uint64_t i = firstWanted; i < firstWanted + x_.wanted.count; ++i) {
      const Interval output = OutputInterval(x_, i);
      const auto begin = static_cast<std::uint32_t>(output.begin / x_.scaled);
      const auto end =
          static_cast<std::uint32_t>(std::min<std::uint64_t>((output.end + x_.scaled - 1) / x_.scaled, x_.source));
      taps_.push_back({begin - firstColumn_, end - begin, weights_.size()});
      for (std::uint32_t k = begin; k < end; ++k) {
        weights_.push_back(static_cast<double>(Overlap(output, SourceInterval(x_, k))));
      }
      last = std::max(last, end);
    }
    usedColumns_ = last - firstColumn_;
  }

  // A source row in linear light, summed into the wanted columns. Each value
  // is looked up where it is summed: a pass of its own through a row of
  // doubles costs more than the look-ups it saves.
  void Horizontal(std::span<const std::uint8_t> rgba) {
    const std::array<double, 256>& light = LinearLevels();
    const std::array<double, 256>& opacity = OpacityLevels();
    // Every tap lies within the used columns.
    const std::uint8_t* used = rgba.subspan(4 * std::size_t{firstColumn_}, 4 * std::size_t{usedColumns_}).data();
    for (std::size_t i = 0; i < taps_.size(); ++i) {
      const Taps& taps = taps_[i];
      double sum[4] = {0, 0, 0, 0};
      const std::uint8_t* pixel = used + 4 * std::size_t{taps.first};
      for (std::uint32_t t = 0; t < taps.count; ++t, pixel += 4) {
        const double weight = weights_[taps.weights + t];
        sum[0] += weight * light[pixel[0]];
        sum[1] += weight * light[pixel[1]];
        sum[2] += weight * light[pixel[2]];
        sum[3] += weight * opacity[pixel[3]];
      }
      std::copy(sum, sum + 4, line_.begin() + static_cast<std::ptrdiff_t>(4 * i));
    }
  }

  void Emit() {
    for (std::size_t i = 0; i < x_.wanted.count; ++i) {
      const double* sum = &sums_[4 * i];
      for (std::size_t c = 0; c < 3; ++c) out_[4 * i + c] = FromLinear(sum[c] * scale_);
      out_[4 * i + 3] = static_cast<std::uint8_t>(std::lround(std::clamp(sum[3] * scale_, 0.0, 1.0) * 255.0));
    }
    std::fill(sums_.begin(), sums_.end(), 0.0);
    next_.Row(out_);
  }

  AxisScale x_;
  AxisScale y_;
  RgbaRowSink& next_;
  std::uint64_t row_ = 0;         // the next source row
  std::uint64_t nextOutput_ = 0;  // the scaled row being summed
  std::uint32_t firstColumn_ = 0;
  std::uint32_t usedColumns_ = 0;
  std::vector<Taps> taps_;
  std::vector<double> weights_;
  std::vector<double> line_;
  std::vector<double> sums_;
  std::vector<std::uint8_t> out_;
  double scale_ = 1.0;
};

// At the source's own size the wanted pixels are copied as they are.
class Cropper final : public RgbaRowSink {
public:
  Cropper(AxisScale x, AxisScale y, RgbaRowSink& next) : x_(x), y_(y), next_(next) {}

  void Row(std::span<const std::uint8_t> rgba) override {
    const std::uint64_t k = row_++;
    if (k < y_.wanted.first || k >= y_.wanted.first + y_.wanted.count) return;
    // At the source's own size the wanted columns lie within the row.
    next_.Row(rgba.subspan(static_cast<std::size_t>(4 * x_.wanted.first), 4 * std::size_t{x_.wanted.count}));
  }

private:
  AxisScale x_;
  AxisScale y_;
  RgbaRowSink& next_;
  std::uint64_t row_ = 0;
};

}  // namespace

std::unique_ptr<RgbaRowSink> MakeResampler(AxisScale x, AxisScale y, RgbaRowSink& next) {
  if (x.scaled == x.source && y.scaled == y.source) return std::make_unique<Cropper>(x, y, next);
  return std::make_unique<Resampler>(x, y, next);
}

}  // namespace dotpack
