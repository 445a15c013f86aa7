// Results that are seldom what was meant, said with the option that most
// likely helps: a bitmap with no bit set or every bit set, and a bitmap
// larger than the panels such bitmaps are made for.
#pragma once

#include <string>
#include <vector>

#include "dotpack/conversion.h"
#include "dotpack/options.h"

namespace dotpack {

// The largest of the common small panels: 4.2-inch e-paper (400 x 300) and
// Sharp's memory LCD (400 x 240); the OLEDs and LCDs of such projects are
// at most 320 x 240 (SSD1306 128 x 64, SSD1322 256 x 64, ST7920 128 x 64,
// PCD8544 84 x 48). Either orientation.
inline constexpr Size kLargestCommonPanel{400, 300};

// Each warning without the program and file name.
std::vector<std::string> Warnings(const Outcome& outcome, const PixelRule& rule, const Geometry& geometry);

}  // namespace dotpack
