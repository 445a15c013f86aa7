// What --help and --version print.
#pragma once

#include <string_view>

namespace dotpack {

// Holds the whole usage text as one constant: the adjacent literals join at compile time, so a
// line ends only where its literal has a line break written in it. Being inline, the constant can
// be included from several source files and stays one object. Descriptions start in one column and
// their continuation lines two further in, all by spaces counted by hand. The defaults, ranges and
// exit statuses are plain words here, tied to no constant, so a change to an option's behaviour
// needs the same change in this text.
inline constexpr std::string_view kHelp =
    "Usage: dotpack [OPTION]... IMAGE.png...\n"
    "Convert PNG images to monochrome bitmaps for displays: C arrays, X bitmaps,\n"
    "raw bytes or PBM files, written beside each image.\n"
    "\n"
    "Pixels (by default a pixel is set unless red, green and blue are all 0):\n"
    "      --threshold=N        set a pixel whose luma 0.299 R + 0.587 G + 0.114 B\n"
    "                             is at least N (0 to 255)\n"
    "      --alpha-over=COLOUR  composite over black or white first\n"
    "                             (default: alpha ignored)\n"
    "      --alpha-mask[=N]     set a pixel whose opacity is at least N (default\n"
    "                             128), whatever its colour\n"
    "      --dither=METHOD      floyd-steinberg, atkinson or ordered; the threshold\n"
    "                             (default 128) is the middle grey\n"
    "      --invert             invert every pixel, last\n"
    "\n"
    "Size (turned and mirrored first; by default the picture's own size):\n"
    "      --size=WxH           the display's size: the picture is fitted to it\n"
    "      --fit=FIT            contain (default: keep the aspect, pad), cover\n"
    "                             (keep the aspect, crop), stretch, or none\n"
    "                             (unscaled, cropped)\n"
    "      --align=PLACE        center (default), top, bottom, left, right,\n"
    "                             top-left, top-right, bottom-left, bottom-right\n"
    "      --background=COLOUR  black (default) or white where the picture is not\n"
    "      --rotate=DEGREES     90, 180 or 270, clockwise\n"
    "      --flip=AXIS          horizontal or vertical, after turning\n"
    "\n"
    "Bytes:\n"
    "      --layout=LAYOUT      rows (default) or pages: a byte is 8 pixels of a\n"
    "                             column, bit 0 the top one, pages of 8 rows from the\n"
    "                             top (SSD1306, SH1106, ST7565, PCD8544)\n"
    "      --bit-order=ORDER    msb (default) or lsb: the leftmost pixel of a row\n"
    "                             byte in bit 7 or bit 0\n"
    "\n"
    "Output:\n"
    "      --format=FORMAT      c (default), xbm, bin or pbm\n"
    "      --storage=STORAGE    plain (default), const or progmem\n"
    "      --name=ID            the array's name (default: from the file name)\n"
    "      --header             also write NAME.h: NAME_WIDTH, NAME_HEIGHT,\n"
    "                             NAME_STRIDE and the extern declaration\n"
    "      --preview            draw the bitmap on the terminal\n"
    "      --quiet              no warnings about the result\n"
    "  -o, --output=FILE        write to FILE (one input), or to standard output\n"
    "                             for '-'\n"
    "      --help               show this help and exit\n"
    "      --version            show the version and exit\n"
    "\n"
    "Exit status: 0 on success, 1 if an image failed, 2 for a usage error.\n";

}  // namespace dotpack
