// The frames of an input, each a whole picture of the input's one size, handed
// over in turn: an animation's, or a still picture's one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "picture/rows.h"

namespace dotpack {

class FrameSequence {
public:
  virtual ~FrameSequence() = default;
  // The next frame, or nullptr after the last; it stays valid until the next call.
  virtual PictureSource* Next() = 0;
  // How long the frame that Next gave stays on screen, in milliseconds, where the file says.
  [[nodiscard]] virtual std::optional<std::uint32_t> DelayMs() const { return std::nullopt; }
};

// A still picture as a sequence of its one frame.
class SingleFrame final : public FrameSequence {
public:
  explicit SingleFrame(std::unique_ptr<PictureSource> picture) : picture_(std::move(picture)) {}
  PictureSource* Next() override {
    if (given_) return nullptr;
    given_ = true;
    return picture_.get();
  }

private:
  std::unique_ptr<PictureSource> picture_;
  bool given_ = false;
};

}  // namespace dotpack
