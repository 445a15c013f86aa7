// Damaged copies of valid files: every truncation and every single-bit flip
// must end in a decode or in exactly one failure of a listed class, never in
// anything else.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/crafted_corpus.h"
#include "tests/support/decoding.h"
#include "tests/support/failure_classes.h"

namespace {

using testing_support::Bytes;

// The outcome of one decode: empty for success, else the failure's class.
std::string DecodeOutcome(const Bytes& file) {
  const std::string verdict = testing_support::DecodeVerdict(file);
  if (verdict == testing_support::kNoFailure) return {};
  return verdict.substr(0, verdict.find(": "));
}

// A few small files of different shapes: packed grey, split palette data
// under gamma, interlaced 16-bit truecolour with alpha.
std::vector<testing_support::CraftedFile> SmallFiles() {
  std::vector<testing_support::CraftedFile> chosen;
  for (auto& file : testing_support::CraftedCorpus()) {
    const bool wanted = file.name == "ct0_d1_plain_13x7_0" || file.name == "ct3_d2_gamma45455_split_40x33_8" ||
                        file.name == "ct6_d16_gamma20000_trns_adam7_8x9_15";
    if (wanted) chosen.push_back(std::move(file));
  }
  return chosen;
}

TEST(DamagedFile, ChosenFilesAreValid) {
  const auto files = SmallFiles();
  ASSERT_EQ(files.size(), 3U);
  for (const auto& file : files) EXPECT_EQ(DecodeOutcome(file.bytes), "") << file.name;
}

TEST(DamagedFile, EveryTruncationFailsWithAListedClass) {
  for (const auto& file : SmallFiles()) {
    for (std::size_t length = 0; length < file.bytes.size(); ++length) {
      const Bytes prefix(file.bytes.begin(), file.bytes.begin() + static_cast<std::ptrdiff_t>(length));
      const std::string outcome = DecodeOutcome(prefix);
      // The reader stops only at IEND, so no proper prefix can decode.
      EXPECT_TRUE(testing_support::IsListedFailure(outcome)) << file.name << " cut at " << length << ": " << outcome;
      if (length < 8) {
        EXPECT_EQ(outcome, "EPNGInvalidFileHeader") << file.name << " cut at " << length;
      }
    }
  }
}

TEST(DamagedFile, EverySingleBitFlipDecodesOrFailsWithAListedClass) {
  const auto files = SmallFiles();
  ASSERT_FALSE(files.empty());
  const Bytes& original = files.front().bytes;
  std::size_t failures = 0;
  for (std::size_t bit = 0; bit < original.size() * 8; ++bit) {
    Bytes damaged = original;
    damaged[bit / 8] = static_cast<std::uint8_t>(damaged[bit / 8] ^ (1U << (bit % 8)));
    const std::string outcome = DecodeOutcome(damaged);
    if (outcome.empty()) continue;
    ++failures;
    EXPECT_TRUE(testing_support::IsListedFailure(outcome)) << "bit " << bit << ": " << outcome;
  }
  // Most flips hit a checked byte (signature, lengths, check values).
  EXPECT_GT(failures, original.size() * 8 / 2);
}

}  // namespace
