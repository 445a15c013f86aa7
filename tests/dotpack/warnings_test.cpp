// Which results are warned about, and which option each warning names.
#include <gtest/gtest.h>

#include "dotpack/warnings.h"

namespace {

using dotpack::AlphaOver;
using dotpack::Outcome;
using dotpack::PixelRule;

// The defaults are the rule the cases below call Dotsmith's: alpha ignored, no threshold given, no
// inversion. Each case names just what it changes.
PixelRule Rule(AlphaOver alphaOver = AlphaOver::Ignored, std::optional<int> threshold = std::nullopt,
               bool invert = false) {
  PixelRule rule;
  rule.alphaOver = alphaOver;
  rule.threshold = threshold;
  rule.invert = invert;
  return rule;
}

TEST(Warnings, EmptyAndFullBitmapsNameWhatMostLikelyHelps) {
  // 2048, the area of the 64 x 32 size passed with each outcome below. The two must change
  // together, or "every bit" no longer means a full bitmap.
  constexpr std::uint64_t kAll = 64 * 32;
  struct Case {
    const char* what;
    std::uint64_t setBits;
    // No value means that transparency was not determined. For an empty bitmap under the default
    // rule the advice is then the same as for true, --alpha-mask, while false gives --invert.
    std::optional<bool> transparent;
    PixelRule rule;
    std::string start;   // the warning begins so
    std::string option;  // and names this
  };
  // What helps depends on the rule as well as the count. With --invert a pixel that passes the
  // threshold gives a clear bit, so no set bit means that everything passed 10, and the threshold
  // must go up, not down.
  const std::vector<Case> cases{
      {"dark art on transparency, by Dotsmith's rule", 0, std::nullopt, Rule(), "no bit is set: ", "--alpha-mask"},
      {"dark art on transparency, seen", 0, true, Rule(), "no bit is set: ", "--alpha-mask"},
      {"a black picture", 0, false, Rule(), "no bit is set: ", "--invert"},
      {"too high a threshold", 0, false, Rule(AlphaOver::Ignored, 200), "no bit is set: ", "lower threshold"},
      {"nothing opaque enough", 0, true, Rule(AlphaOver::Mask), "no bit is set: ", "lower --alpha-mask=N"},
      {"inverted, everything passed", 0, false, Rule(AlphaOver::Ignored, 10, true),
       "no bit is set after --invert: ", "higher threshold"},
      {"a photograph, by Dotsmith's rule", kAll, false, Rule(), "every bit is set: ", "--threshold=128"},
      {"a light transparent background", kAll, true, Rule(), "every bit is set: ", "--alpha-mask"},
      {"over white", kAll, true, Rule(AlphaOver::White), "every bit is set: ", "--alpha-mask"},
      {"too low a threshold", kAll, false, Rule(AlphaOver::Ignored, 3), "every bit is set: ", "higher threshold"},
      {"a mask of an opaque picture", kAll, false, Rule(AlphaOver::Mask), "every bit is set: ", "--threshold"},
      {"a mask of a faint picture", kAll, true, Rule(AlphaOver::Mask), "every bit is set: ", "higher --alpha-mask=N"},
      {"inverted black", kAll, false, Rule(AlphaOver::Ignored, std::nullopt, true),
       "every bit is set after --invert: ", "--invert"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 64 x 32 is small enough to bring no warning about size, so exactly one warning is expected.
    const auto warnings = dotpack::Warnings(Outcome{{64, 32}, c.setBits, c.transparent}, c.rule, {});
    // Must be an ASSERT: warnings[0] is read next and would not exist in an empty vector.
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_TRUE(warnings[0].starts_with(c.start)) << warnings[0];
    EXPECT_NE(warnings[0].find(c.option), std::string::npos) << warnings[0];
  }
  // One set bit, or 2047 of 2048, is enough for silence.
  for (const std::uint64_t some : {std::uint64_t{1}, kAll - 1}) {
    EXPECT_TRUE(dotpack::Warnings(Outcome{{64, 32}, some, false}, Rule(), {}).empty()) << some;
  }
}

TEST(Warnings, ABitmapLargerThanCommonPanelsNamesSize) {
  struct Case {
    dotpack::Size size;
    bool sizeGiven;
    bool warned;
  };
  // The limit of 400x300 holds in either orientation. 301 x 301 is warned about although both
  // sides are below 400, because the shorter one exceeds 300. 512 x 256 passes once the user has
  // asked for that size.
  const std::vector<Case> cases{
      {{512, 256}, false, true}, {{400, 300}, false, false}, {{300, 400}, false, false}, {{401, 10}, false, true},
      {{10, 401}, false, true},  {{301, 301}, false, true},  {{512, 256}, true, false},  {{128, 64}, false, false},
  };
  for (const Case& c : cases) {
    dotpack::Geometry geometry;
    if (c.sizeGiven) geometry.size = c.size;
    // Seven set bits are neither none nor all of any size here, which keeps the warnings about
    // empty and full bitmaps out of the count.
    const auto warnings = dotpack::Warnings(Outcome{c.size, 7, false}, Rule(), geometry);
    ASSERT_EQ(warnings.size(), c.warned ? 1U : 0U) << c.size.width << "x" << c.size.height;
    if (c.warned) {
      const std::string size = std::to_string(c.size.width) + "x" + std::to_string(c.size.height);
      EXPECT_EQ(warnings[0], "the bitmap is " + size +
                                 ", larger than the small displays it is likely for (400x300 at most); --size=WxH "
                                 "fits it to the display");
    }
  }
}

}  // namespace
