/*
 * Records the rows a picture's reader sends while they pass to the real sink, and replays them
 * when the same form and size is asked for again. Wrap puts a RememberingPicture around the
 * reader; its Send methods look in the shared recordings first and run the reader only when none
 * matches. A recording is kept only when complete, so a replay never sends part of a picture. The
 * file is known by name alone, so Forget must be called when its content changes.
 */
#include "web/remembered_rows.h"

#include <algorithm>
#include <span>

namespace web {
namespace {

// Rows kept at most: a 2048 x 2048 picture's RGBA. Larger pictures decode
// anew: keeping a 4096 x 4096 picture's 64 MB costs half as long as
// decoding it, and wins back less on the one conversion that follows.
constexpr std::size_t kMostBytes = std::size_t{16} << 20;

// The rows a sink is sent, kept while they fit, from the first again on a restart.
class RowRecorder {
public:
  // Decides from the expected size, before any row arrives: 2048 x 2048 x 4 is exactly the limit
  // and is recorded, while 4096 x 4096 starts as overflowed and reserves nothing.
  explicit RowRecorder(RememberedRows::Recording& recording)
      : recording_(recording), overflowed_(AllBytes() > kMostBytes) {
    if (!overflowed_) recording_.rows.reserve(static_cast<std::size_t>(AllBytes()));
  }
  void Append(std::span<const std::uint8_t> row) {
    if (!overflowed_ && recording_.rows.size() + row.size() <= kMostBytes) {
      recording_.rows.insert(recording_.rows.end(), row.begin(), row.end());
    } else {
      // Stays set until a restart, so a shorter row later cannot slip in after a gap.
      overflowed_ = true;
    }
  }
  // Drops the rows of the abandoned pass; left in place, they would come before the new ones and
  // Complete would fail on the size.
  void Restart() noexcept {
    recording_.rows.clear();
    overflowed_ = AllBytes() > kMostBytes;
  }
  // Every row, each of the recording's width.
  [[nodiscard]] bool Complete() const noexcept { return !overflowed_ && recording_.rows.size() == AllBytes(); }

private:
  // Multiplied in 64 bits, as std::size_t may have only 32. A 3 x 2 RGBA picture has rows of 12
  // bytes, 24 in all.
  [[nodiscard]] std::uint64_t AllBytes() const noexcept {
    return std::uint64_t{recording_.rowBytes} * recording_.height;
  }

  RememberedRows::Recording& recording_;
  bool overflowed_;
};

class RecordingBitSink final : public dotpack::BitRowSink {
public:
  RecordingBitSink(dotpack::BitRowSink& target, RowRecorder& recorder) : target_(target), recorder_(recorder) {}
  void Row(std::span<const std::uint8_t> bits) override {
    recorder_.Append(bits);
    target_.Row(bits);
  }

private:
  dotpack::BitRowSink& target_;
  RowRecorder& recorder_;
};

class RecordingRgbaSink final : public dotpack::RgbaRowSink {
public:
  RecordingRgbaSink(dotpack::RgbaRowSink& target, RowRecorder& recorder) : target_(target), recorder_(recorder) {}
  void Row(std::span<const std::uint8_t> rgba) override {
    recorder_.Append(rgba);
    target_.Row(rgba);
  }
  [[nodiscard]] bool CanStartAgain() const override { return target_.CanStartAgain(); }
  void StartAgain() override {
    // The recorder must restart together with the target, or the two would hold different passes.
    recorder_.Restart();
    target_.StartAgain();
  }

private:
  dotpack::RgbaRowSink& target_;
  RowRecorder& recorder_;
};

template <class Sink>
void Replay(const RememberedRows::Recording& recording, Sink& sink) {
  const std::span<const std::uint8_t> rows(recording.rows);
  for (std::uint32_t y = 0; y < recording.height; ++y) {
    sink.Row(rows.subspan(y * recording.rowBytes, recording.rowBytes));
  }
}

// The picture as its reader opened it, its rows from the recordings where they match.
class RememberingPicture final : public dotpack::PictureSource {
public:
  RememberingPicture(std::unique_ptr<dotpack::PictureSource> picture, std::vector<RememberedRows::Recording>& kept)
      : picture_(std::move(picture)), kept_(kept) {}

  [[nodiscard]] std::uint32_t Width() const noexcept override { return picture_->Width(); }
  [[nodiscard]] std::uint32_t Height() const noexcept override { return picture_->Height(); }
  void ShrinkHint(std::uint32_t width, std::uint32_t height) override { picture_->ShrinkHint(width, height); }

  void SendRgba(dotpack::RgbaRowSink& sink) override {
    // The pointer refers into kept_, which a replay leaves unchanged.
    if (const auto* kept = Find(true)) return Replay(*kept, sink);
    RememberedRows::Recording recording = Started(true, std::size_t{Width()} * 4);
    RowRecorder recorder(recording);
    RecordingRgbaSink tee(sink, recorder);
    picture_->SendRgba(tee);
    // Reached only if the reader did not throw, so a failed decode leaves no recording.
    if (recorder.Complete()) kept_.push_back(std::move(recording));
  }

  void SendBits(dotpack::BitRowSink& sink) override {
    if (const auto* kept = Find(false)) return Replay(*kept, sink);
    RememberedRows::Recording recording = Started(false, dotpack::BitStride(Width()));
    RowRecorder recorder(recording);
    RecordingBitSink tee(sink, recorder);
    picture_->SendBits(tee);
    if (recorder.Complete()) kept_.push_back(std::move(recording));
  }

private:
  // The size is asked of the reader at each lookup, so a recording made at another size does not
  // match.
  [[nodiscard]] const RememberedRows::Recording* Find(bool rgba) const {
    const auto found = std::find_if(kept_.begin(), kept_.end(), [&](const RememberedRows::Recording& kept) {
      return kept.rgba == rgba && kept.width == Width() && kept.height == Height();
    });
    return found == kept_.end() ? nullptr : &*found;
  }

  // Called after Find failed. It clears the recordings of this form only, so kept_ holds at most
  // one of RGBA and one of bits.
  [[nodiscard]] RememberedRows::Recording Started(bool rgba, std::size_t rowBytes) {
    // Recordings of other sizes go first: one size is all the page's options use at once.
    std::erase_if(kept_, [&](const RememberedRows::Recording& kept) { return kept.rgba == rgba; });
    return {rgba, Width(), Height(), rowBytes, {}};
  }

  std::unique_ptr<dotpack::PictureSource> picture_;
  std::vector<RememberedRows::Recording>& kept_;
};

}  // namespace

void RememberedRows::Forget() noexcept {
  name_.clear();
  recordings_.clear();
}

std::unique_ptr<dotpack::PictureSource> RememberedRows::Wrap(const std::string& name,
                                                             std::unique_ptr<dotpack::PictureSource> picture) {
  // The same name keeps its recordings for the new reader. Pictures wrapped earlier share this
  // list, so they should be done with before another name is wrapped.
  if (name != name_) {
    name_ = name;
    recordings_.clear();
  }
  return std::make_unique<RememberingPicture>(std::move(picture), recordings_);
}

RememberedRows& PageRows() {
  static RememberedRows rows;
  return rows;
}

}  // namespace web
