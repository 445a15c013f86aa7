// What --help and --version print.
#pragma once

#include <string_view>

namespace dotpack {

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
    "      --dither=METHOD      floyd-steinberg (fs), atkinson, ordered (bayer) or\n"
    "                             none; the threshold (default 128) is the middle grey\n"
    "      --invert             invert every pixel, last\n"
    "\n"
    "Bytes:\n"
    "      --layout=LAYOUT      rows (default; horizontal), pages (vertical) or\n"
    "                             columns: a byte is 8 pixels of a column, bit 0\n"
    "                             the top one, pages of 8 rows from the top (SSD1306,\n"
    "                             SH1106, ST7565, PCD8544), or each column's bytes in\n"
    "                             turn (ThingPulse drawFastImage)\n"
    "      --bit-order=ORDER    msb (default; msbfirst) or lsb (lsbfirst): the\n"
    "                             leftmost pixel of a row byte in bit 7 or bit 0\n"
    "\n"
    "Libraries (the bytes and storage a library's call reads, and the call itself\n"
    "as a comment; options given besides change what it chose):\n"
    "      --for=LIBRARY        adafruit-gfx, adafruit-gfx-xbm, u8g2, framebuffer,\n"
    "                             thingpulse-xbm, thingpulse-fast, lvgl8, lvgl9,\n"
    "                             gxepd2\n"
    "\n"
    "Output:\n"
    "      --format=FORMAT      c (default), xbm, bin (raw) or pbm\n"
    "      --storage=STORAGE    plain (default), const or progmem (flash on AVR and\n"
    "                             ESP8266, const elsewhere); c and xbm\n"
    "      --c89                comments and text that C89 compilers accept\n"
    "      --name=ID            the array's name (default: from the file name)\n"
    "      --header             also write NAME.h: NAME_WIDTH, NAME_HEIGHT,\n"
    "                             NAME_STRIDE and the extern declaration\n"
    "      --preview            draw the bitmap on the terminal\n"
    "  -o, --output=FILE        write to FILE (one input), into a folder (FOLDER/\n"
    "                             or an existing folder), or to standard output\n"
    "                             for '-'\n"
    "  -h, --help               show this help and exit\n"
    "      --version            show the version and exit\n"
    "\n"
    "\n"
    "Values may be written in any case and abbreviated: --dither=floyd,\n"
    "--storage=PROGMEM.\n"
    "\n"
    "Exit status: 0 on success, 1 if an image failed, 2 for a usage error.\n"
    "The manual page tells more: man dotpack\n";

}  // namespace dotpack
