// The colour chain on a thread of its own against the chain fed directly:
// the same bits for every kind of chain and for a source that starts again,
// and the same failure, whichever of the sink and the source fails first.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <optional>
#include <string>

#include "dotpack/colour_chain.h"
#include "dotpack/rows_on_thread.h"
#include "picture/picture_failure.h"
#include "tests/dotpack/row_collector.h"

namespace {

using dotpack_test::Bytes;

// Rows of 8 KiB: 300 of them are more than the hand-over holds at a time (a
// few slots of 256 KiB), so that the sender waits for the sink's thread, and
// sees a failure of the sink at a later row, not only at the end.
constexpr std::uint32_t kWidth = 2048;
constexpr std::uint32_t kHeight = 300;

// Rows of noise, some of it less than opaque.
std::vector<Bytes> Noise(std::uint32_t seed) {
  std::vector<Bytes> rows(kHeight, Bytes(4 * std::size_t{kWidth}));
  std::uint32_t state = seed;
  for (Bytes& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      state = state * 1664525U + 1013904223U;
      row[i] = i % 4 == 3 && (state >> 31) == 0 ? 255 : static_cast<std::uint8_t>(state >> 24);
    }
  }
  return rows;
}

// A picture whose rows are sent as the test says.
class ScriptedPicture final : public dotpack::PictureSource {
public:
  explicit ScriptedPicture(std::function<void(dotpack::RgbaRowSink&)> send) : send_(std::move(send)) {}
  [[nodiscard]] std::uint32_t Width() const noexcept override { return kWidth; }
  [[nodiscard]] std::uint32_t Height() const noexcept override { return kHeight; }
  void SendBits(dotpack::BitRowSink& /*sink*/) override { ADD_FAILURE() << "only the colours are asked for"; }
  void SendRgba(dotpack::RgbaRowSink& sink) override { send_(sink); }

private:
  std::function<void(dotpack::RgbaRowSink&)> send_;
};

void SendRows(const std::vector<Bytes>& rows, dotpack::RgbaRowSink& sink, std::size_t count = kHeight) {
  for (std::size_t y = 0; y < count; ++y) sink.Row(rows[y]);
}

struct ChainCase {
  std::string name;
  dotpack::PixelRule rule;
  dotpack::Geometry geometry;
};

std::vector<ChainCase> ChainCases() {
  std::vector<ChainCase> cases(4);
  cases[0].name = "Floyd-Steinberg at the picture's size";
  cases[0].rule.dither = dotpack::Dither::FloydSteinberg;
  cases[1].name = "Floyd-Steinberg fitted to 128 x 64";
  cases[1].rule.dither = dotpack::Dither::FloydSteinberg;
  cases[1].geometry.size = dotpack::Size{128, 64};
  cases[2].name = "Atkinson, turned, 100 x 333";
  cases[2].rule.dither = dotpack::Dither::Atkinson;
  cases[2].geometry.size = dotpack::Size{100, 333};
  cases[2].geometry.rotation = dotpack::Rotation::Quarter;
  cases[3].name = "a threshold over white";
  cases[3].rule.threshold = 100;
  cases[3].rule.alphaOver = dotpack::AlphaOver::White;
  return cases;
}

struct Result {
  std::vector<Bytes> bits;
  bool transparent = false;
};

Result Convert(const ChainCase& c, dotpack::PictureSource& picture, bool onThread) {
  dotpack::ColourChain chain(c.rule, c.geometry, dotpack::Place({kWidth, kHeight}, c.geometry), {kWidth, kHeight});
  if (onThread) {
    dotpack::SendRgbaOnThread(picture, chain);
  } else {
    picture.SendRgba(chain);
  }
  Result result;
  const dotpack::BitCanvas& bits = chain.Finish();
  for (std::uint32_t y = 0; y < bits.Height(); ++y)
    result.bits.emplace_back(bits.RowAt(y).begin(), bits.RowAt(y).end());
  result.transparent = chain.SawTransparency();
  return result;
}

TEST(RowsOnThread, TheChainOnItsThreadMakesTheBitsItMakesDirectly) {
  const std::vector<Bytes> rows = Noise(1);
  const std::vector<Bytes> other = Noise(2);
  // Once; and after half of another picture, from a slot partly filled.
  ScriptedPicture once([&](dotpack::RgbaRowSink& sink) { SendRows(rows, sink); });
  ScriptedPicture again([&](dotpack::RgbaRowSink& sink) {
    ASSERT_TRUE(sink.CanStartAgain());
    SendRows(other, sink, kHeight / 2 + 3);
    sink.StartAgain();
    SendRows(rows, sink);
  });
  for (const ChainCase& c : ChainCases()) {
    SCOPED_TRACE(c.name);
    const Result direct = Convert(c, once, false);
    ASSERT_FALSE(direct.bits.empty());
    for (ScriptedPicture* picture : {&once, &again}) {
      const Result threaded = Convert(c, *picture, true);
      EXPECT_EQ(threaded.bits, direct.bits);
      EXPECT_EQ(threaded.transparent, direct.transparent);
    }
  }
}

// Throws at row `failAt` (counted from the last start), then must not be used.
class FailingSink final : public dotpack::RgbaRowSink {
public:
  explicit FailingSink(std::size_t failAt) : failAt_(failAt) {}
  void Row(std::span<const std::uint8_t> /*rgba*/) override {
    EXPECT_FALSE(failed_) << "a row after the failure";
    if (rows_++ == failAt_) {
      failed_ = true;
      throw dotpack::PictureFailure("row " + std::to_string(failAt_) + " cannot be taken");
    }
  }
  [[nodiscard]] bool CanStartAgain() const override { return true; }

private:
  std::size_t failAt_;
  std::size_t rows_ = 0;
  bool failed_ = false;
};

// The failure's text, or "none".
std::string FailureOf(const std::function<void()>& send) {
  try {
    send();
  } catch (const dotpack::PictureFailure& failure) {
    return failure.what();
  }
  return "none";
}

TEST(RowsOnThread, TheFirstFailureInTheRowsOrderComesOutAsItWouldDirectly) {
  struct Case {
    std::optional<std::size_t> sinkFailsAt;
    std::optional<std::size_t> sourceFailsAt;  // before sending that row
    std::string expected;
  };
  const std::vector<Case> cases{
      {10, std::nullopt, "row 10 cannot be taken"},
      // The source fails right after: the sink's thread may not have reached row 10 yet.
      {10, 11, "row 10 cannot be taken"},
      {kHeight - 1, std::nullopt, "row 299 cannot be taken"},
      {kHeight - 1, kHeight - 1, "the file is damaged at row 299"},
      {10, 5, "the file is damaged at row 5"},
      {std::nullopt, 200, "the file is damaged at row 200"},
      {std::nullopt, std::nullopt, "none"},
  };
  const std::vector<Bytes> rows = Noise(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.sinkFailsAt.value_or(999) << " " << c.sourceFailsAt.value_or(999));
    ScriptedPicture picture([&](dotpack::RgbaRowSink& sink) {
      for (std::size_t y = 0; y < kHeight; ++y) {
        if (y == c.sourceFailsAt) throw dotpack::PictureFailure("the file is damaged at row " + std::to_string(y));
        sink.Row(rows[y]);
      }
    });
    const std::size_t failAt = c.sinkFailsAt.value_or(kHeight);
    FailingSink direct(failAt);
    FailingSink threaded(failAt);
    EXPECT_EQ(FailureOf([&] { picture.SendRgba(direct); }), c.expected);
    EXPECT_EQ(FailureOf([&] { dotpack::SendRgbaOnThread(picture, threaded); }), c.expected);
  }
}

// The chain, but out of memory at row 10 of its first attempt.
class OutOfMemoryOnce final : public dotpack::RgbaRowSink {
public:
  explicit OutOfMemoryOnce(dotpack::ColourChain& chain) : chain_(chain) {}
  void Row(std::span<const std::uint8_t> rgba) override {
    if (attempt_ == 0 && rows_++ == 10) throw std::bad_alloc();
    chain_.Row(rgba);
  }
  [[nodiscard]] bool CanStartAgain() const override { return true; }
  void StartAgain() override {
    ++attempt_;
    chain_.StartAgain();
  }

private:
  dotpack::ColourChain& chain_;
  int attempt_ = 0;
  std::size_t rows_ = 0;
};

TEST(RowsOnThread, StartingAgainAfterTheSinkRanOutOfMemoryForgetsTheFailure) {
  // As the fast path does: out of memory, it leaves the image to zlib from the first row.
  const std::vector<Bytes> rows = Noise(4);
  ScriptedPicture picture([&](dotpack::RgbaRowSink& sink) {
    try {
      SendRows(rows, sink);
      ADD_FAILURE() << "the sink's failure did not come at a row";
    } catch (const std::bad_alloc&) {
      sink.StartAgain();
      SendRows(rows, sink);
    }
  });
  ScriptedPicture plain([&](dotpack::RgbaRowSink& sink) { SendRows(rows, sink); });
  const ChainCase c = ChainCases()[1];
  const Result expected = Convert(c, plain, false);
  dotpack::ColourChain chain(c.rule, c.geometry, dotpack::Place({kWidth, kHeight}, c.geometry), {kWidth, kHeight});
  OutOfMemoryOnce failing(chain);
  dotpack::SendRgbaOnThread(picture, failing);
  const dotpack::BitCanvas& bits = chain.Finish();
  ASSERT_EQ(bits.Height(), expected.bits.size());
  for (std::uint32_t y = 0; y < bits.Height(); ++y) {
    EXPECT_EQ(Bytes(bits.RowAt(y).begin(), bits.RowAt(y).end()), expected.bits[y]) << y;
  }
}

}  // namespace
