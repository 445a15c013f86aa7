/*
 * Looks at a finished conversion and words advice for two independent conditions: a bitmap whose
 * bits are all alike, and one larger than the common panels. For the first, Warnings undoes the
 * effect of --invert to learn whether nothing or everything passed the pixel rule, and the
 * matching helper picks one hint. The helpers test from the most specific cause to the most
 * general, so the order of their branches decides the advice.
 */
#include "dotpack/warnings.h"

#include <algorithm>

namespace dotpack {
namespace {

std::string Number(int value) {
  return std::to_string(value);
}

// Why nothing passed the pixel rule (before any inverting), and what to try.
std::string NothingPassed(const Outcome& outcome, const PixelRule& rule) {
  if (rule.alphaOver == AlphaOver::Mask) {
    return "no pixel is at least " + Number(rule.maskLevel) + " opaque; try a lower --alpha-mask=N";
  }
  // The mask case has returned already, so --alpha-mask is still untried here.
  if (outcome.transparent == true) {
    return "the picture has transparent parts: --alpha-mask sets a bit where it is opaque";
  }
  if (rule.threshold) {
    return "no pixel is as light as --threshold=" + Number(*rule.threshold) +
           "; try a lower threshold, or --invert to set the dark parts";
  }
  // Differs from the test for true above: here it is not known whether the picture has
  // transparency, so both remedies are offered.
  if (!outcome.transparent) {
    return "every pixel is black; for dark art on a transparent background try --alpha-mask, else --invert";
  }
  return "every pixel is black; --invert sets them all";
}

// Why every pixel passed the pixel rule (before any inverting), and what to try.
std::string EverythingPassed(const Outcome& outcome, const PixelRule& rule) {
  if (rule.alphaOver == AlphaOver::Mask) {
    // In a picture known to be opaque no higher mask level could tell pixels apart, so the advice
    // is another option.
    if (outcome.transparent == false)
      return "the picture is opaque everywhere; use --threshold in place of --alpha-mask";
    return "every pixel is at least " + Number(rule.maskLevel) + " opaque; try a higher --alpha-mask=N";
  }
  if (outcome.transparent == true && rule.alphaOver != AlphaOver::Black) {
    return "the picture has transparent parts: --alpha-mask sets a bit where it is opaque";
  }
  if (rule.threshold) {
    return "every pixel is as light as --threshold=" + Number(*rule.threshold) +
           "; try a higher threshold, or --invert to set the dark parts";
  }
  // Comes after the threshold test, so a rule with both gets the threshold advice.
  if (rule.dither != Dither::None) return "the picture is white; --invert clears it";
  std::string help =
      "no pixel is pure black, and only pure black is clear without --threshold; try --threshold=128, "
      "or --dither=floyd-steinberg for a photograph";
  if (!outcome.transparent) help += ", or --alpha-mask for a transparent background";
  return help;
}

}  // namespace

std::vector<std::string> Warnings(const Outcome& outcome, const PixelRule& rule, const Geometry& geometry) {
  std::vector<std::string> warnings;
  // Widened before multiplying, since 65536 x 65536 would wrap to 0 in 32 bits.
  const std::uint64_t pixels = std::uint64_t{outcome.size.width} * outcome.size.height;
  if (outcome.setBits == 0 || outcome.setBits == pixels) {
    // With --invert and every bit set, noneSet is false and nothingPassed true: the rule passed no
    // pixel. An empty picture counts as none set.
    const bool noneSet = outcome.setBits == 0;
    // Inverting turned what the rule made around.
    const bool nothingPassed = noneSet != rule.invert;
    std::string text = noneSet ? "no bit is set" : "every bit is set";
    if (rule.invert) text += " after --invert";
    text += ": " + (nothingPassed ? NothingPassed(outcome, rule) : EverythingPassed(outcome, rule));
    warnings.push_back(text);
  }
  const std::uint32_t longer = std::max(outcome.size.width, outcome.size.height);
  const std::uint32_t shorter = std::min(outcome.size.width, outcome.size.height);
  // Comparing sides by length allows either orientation: 300x400 passes, 350x350 warns because its
  // shorter side exceeds 300. A given --size silences this.
  if (!geometry.size && (longer > kLargestCommonPanel.width || shorter > kLargestCommonPanel.height)) {
    warnings.push_back("the bitmap is " + std::to_string(outcome.size.width) + "x" +
                       std::to_string(outcome.size.height) + ", larger than the small displays it is likely for (" +
                       std::to_string(kLargestCommonPanel.width) + "x" + std::to_string(kLargestCommonPanel.height) +
                       " at most); --size=WxH fits it to the display");
  }
  return warnings;
}

}  // namespace dotpack
