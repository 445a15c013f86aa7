// The drawing libraries --for names: the bytes each one's bitmap call reads
// (layout, bit order, storage, format) and the call itself, which the C file
// and the header give as a comment so that copying it is the whole job.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dotpack/options.h"

namespace dotpack {

enum class Target {
  AdafruitGfx,
  AdafruitGfxXbm,
  U8g2,
  Framebuffer,
  ThingPulseXbm,
  ThingPulseFast,
  Lvgl8,
  Lvgl9,
  Gxepd2
};

// What the C file holds around the bytes: the array alone, or an LVGL image
// descriptor whose data is a two-colour palette and then the bytes.
enum class Descriptor { None, Lvgl8, Lvgl9 };

struct TargetChoice {
  std::string_view name;  // as --for takes it
  Target target;
  Layout layout;
  BitOrder bitOrder;
  Storage storage;
  Format format;
  Descriptor descriptor;
  // A display size default (for fitting the picture to it) belongs here,
  // once the picture can be fitted.
};

const TargetChoice& ChoiceOf(Target target) noexcept;
// The words --for takes.
const std::vector<Choice<Target>>& TargetWords();

// The settings still those the target chose, so that its call reads the bytes as written.
bool KeepsTheChoice(const TargetChoice& choice, Layout layout, BitOrder bitOrder, Storage storage,
                    Format format) noexcept;

// Why a picture is too large for the descriptor of `descriptor`, or nothing.
std::optional<std::string> TooLargeFor(Descriptor descriptor, std::uint32_t width, std::uint32_t height);

// The comment lines (without comment marks) that give the call drawing the
// array `name` (with `frameTable`, its frame `name[i]`), with `width` and
// `height` as the call should spell them.
std::vector<std::string> DrawCallLines(Target target, const std::string& name, const std::string& width,
                                       const std::string& height, bool frameTable = false);

}  // namespace dotpack
