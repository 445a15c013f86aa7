/*
 * Holds the fixed table that ties each --for word to the bytes a library reads, and answers
 * questions about it. TargetWords lists the names in table order, ChoiceOf finds a target's row,
 * and KeepsTheChoice compares settings with such a row. TooLargeFor and DrawCallLines don't read
 * the table but branch on the descriptor or target themselves, so a new library needs both a row
 * and a case in DrawCallLines. The table is constant, and the word list is built from it once.
 */
#include "dotpack/targets.h"

#include <array>

namespace dotpack {
namespace {

// Each library's bytes as its documentation describes the call that reads them.
constexpr auto kTargets = std::to_array<TargetChoice>({
    // Adafruit GFX drawBitmap(x, y, const uint8_t[], w, h, colour): rows, bit 7 leftmost, pgm_read_byte.
    {"adafruit-gfx", Target::AdafruitGfx, Layout::Rows, BitOrder::Msb, Storage::Progmem, Format::C, Descriptor::None},
    // Adafruit GFX drawXBitmap: rows, bit 0 leftmost, pgm_read_byte.
    {"adafruit-gfx-xbm", Target::AdafruitGfxXbm, Layout::Rows, BitOrder::Lsb, Storage::Progmem, Format::C,
     Descriptor::None},
    // U8g2 drawXBMP: rows, bit 0 leftmost, read from flash on AVR.
    {"u8g2", Target::U8g2, Layout::Rows, BitOrder::Lsb, Storage::Progmem, Format::C, Descriptor::None},
    // The page RAM of SSD1306, SH1106 and ST7565, and the drivers' buffers that mirror it.
    {"framebuffer", Target::Framebuffer, Layout::Pages, BitOrder::Msb, Storage::Progmem, Format::C, Descriptor::None},
    // ThingPulse's OLED library (ESP8266, ESP32): drawXbm, rows, bit 0 leftmost, pgm_read_byte.
    {"thingpulse-xbm", Target::ThingPulseXbm, Layout::Rows, BitOrder::Lsb, Storage::Progmem, Format::C,
     Descriptor::None},
    // Its drawFastImage: a column at a time, vertical bytes, bit 0 on top.
    {"thingpulse-fast", Target::ThingPulseFast, Layout::Columns, BitOrder::Msb, Storage::Progmem, Format::C,
     Descriptor::None},
    // LVGL 8 and 9: 1-bit indexed images, rows, bit 7 leftmost, after a palette of two 32-bit colours.
    {"lvgl8", Target::Lvgl8, Layout::Rows, BitOrder::Msb, Storage::Const, Format::C, Descriptor::Lvgl8},
    {"lvgl9", Target::Lvgl9, Layout::Rows, BitOrder::Msb, Storage::Const, Format::C, Descriptor::Lvgl9},
    // GxEPD2 on Adafruit GFX: drawInvertedBitmap, rows, bit 7 leftmost, pgm_read_byte.
    {"gxepd2", Target::Gxepd2, Layout::Rows, BitOrder::Msb, Storage::Progmem, Format::C, Descriptor::None},
});

}  // namespace

// Searches by value, so the rows need not follow the order of the enum. A target without a row
// gets the first one, adafruit-gfx, rather than an error. The reference points into the constant
// table and stays valid for the whole run.
const TargetChoice& ChoiceOf(Target target) noexcept {
  for (const TargetChoice& choice : kTargets) {
    if (choice.target == target) return choice;
  }
  return kTargets.front();
}

// The list is filled on the first call and shared by later ones, so callers may keep the
// reference. Its order is that of the table.
const std::vector<Choice<Target>>& TargetWords() {
  static const std::vector<Choice<Target>> words = [] {
    std::vector<Choice<Target>> list;
    list.reserve(std::size(kTargets));
    for (const TargetChoice& choice : kTargets) list.push_back({choice.name, choice.target});
    return list;
  }();
  return words;
}

bool KeepsTheChoice(const TargetChoice& choice, Layout layout, BitOrder bitOrder, Storage storage,
                    Format format) noexcept {
  // One difference is enough: u8g2 has BitOrder::Lsb, so Msb with all else equal gives false. The
  // descriptor is not among the parameters, so a change of it goes unnoticed here.
  return choice.layout == layout && choice.bitOrder == bitOrder && choice.storage == storage && choice.format == format;
}

std::optional<std::string> TooLargeFor(Descriptor descriptor, std::uint32_t width, std::uint32_t height) {
  // The header's fields: 11 bits in LVGL 8, 16 in LVGL 9.
  const std::uint32_t most = descriptor == Descriptor::Lvgl8 ? 2047 : 65535;
  // The limits are the largest values of the fields, 2^11 - 1 and 2^16 - 1, and each side is held
  // to them separately: for LVGL 8, 2047 x 2047 passes and 2048 x 1 does not. Descriptor::None
  // also gets 65535 above, but returns here whatever the size.
  if (descriptor == Descriptor::None || (width <= most && height <= most)) return std::nullopt;
  std::string text = "the picture is " + std::to_string(width) + " x " + std::to_string(height) + " pixels; LVGL " +
                     (descriptor == Descriptor::Lvgl8 ? "8" : "9") + "'s image header holds at most " +
                     std::to_string(most) + " x " + std::to_string(most) + ": make it smaller";
  if (descriptor == Descriptor::Lvgl8) text += ", or use --for=lvgl9";
  return text;
}

// The first line of each result starts with the library's name and the call; indented lines
// explain it. Width and height are text, pasted in unchanged, so a macro's name serves as well as
// a number.
std::vector<std::string> DrawCallLines(Target target, const std::string& table, const std::string& width,
                                       const std::string& height, bool frameTable) {
  // Joined once because the libraries differ only in where the pair goes: Adafruit GFX and GxEPD2
  // take it after the array, U8g2 and ThingPulse before it.
  const std::string size = width + ", " + height;
  const std::string name = frameTable ? table + "[i]" : table;
  switch (target) {
    case Target::AdafruitGfx:
      return {"Adafruit GFX: display.drawBitmap(x, y, " + name + ", " + size + ", SSD1306_WHITE);",
              "  the const overload: reads flash through pgm_read_byte on AVR; draws the set bits in the",
              "  colour (the display's own: SSD1306_WHITE, ST77XX_WHITE, 1...), a colour after it paints the rest"};
    case Target::AdafruitGfxXbm:
      return {"Adafruit GFX: display.drawXBitmap(x, y, " + name + ", " + size + ", SSD1306_WHITE);",
              "  reads flash through pgm_read_byte on AVR; draws the set bits in the colour"};
    case Target::U8g2:
      return {"U8g2: u8g2.drawXBMP(x, y, " + size + ", " + name + ");",
              "  reads flash on AVR (drawXBM and drawBitmap read RAM); draws the set bits in the draw colour"};
    // A plain copy takes neither position nor size, so width and height go unused; sizeof gives
    // the byte count. Two calls are listed because flash on AVR and ESP8266 is read with memcpy_P.
    case Target::Framebuffer:
      return {"AVR, ESP8266: memcpy_P(display.getBuffer(), " + name + ", sizeof " + name + ");",
              "elsewhere:    memcpy(display.getBuffer(), " + name + ", sizeof " + name + ");",
              "  the page RAM of SSD1306, SH1106 and ST7565 (pages of 8 rows, a byte a column, bit 0 on top):",
              "  a picture of the display's size replaces Adafruit_SSD1306's getBuffer() or U8g2's",
              "  getBufferPtr() (full buffer), or goes to the display RAM in horizontal addressing"};
    case Target::ThingPulseXbm:
      return {"ThingPulse OLED: display.drawXbm(x, y, " + size + ", " + name + ");",
              "  reads through pgm_read_byte; draws the set bits in the colour of setColor"};
    case Target::ThingPulseFast:
      return {"ThingPulse OLED: display.drawFastImage(x, y, " + size + ", " + name + ");",
              "  a column at a time from the left, a byte 8 rows of it, bit 0 on top; reads through",
              "  pgm_read_byte; draws the set bits in the colour of setColor"};
    // The call takes the descriptor's address and no size. LV_IMG_DECLARE declares one image by
    // name, which an element such as table[i] is not, so a frame table gets an extern array
    // declaration in its place.
    case Target::Lvgl8:
      return {
          "LVGL 8: lv_obj_t * img = lv_img_create(lv_scr_act()); lv_img_set_src(img, &" + name + ");",
          "  LV_IMG_CF_INDEXED_1BIT: index 0 black, index 1 (a set bit) white; other files declare it",
          frameTable ? "  with extern const lv_img_dsc_t " + table + "[];" : "  with LV_IMG_DECLARE(" + name + ");"};
    case Target::Lvgl9:
      return {"LVGL 9: lv_obj_t * img = lv_image_create(lv_screen_active()); lv_image_set_src(img, &" + name + ");",
              "  LV_COLOR_FORMAT_I1: index 0 black, index 1 (a set bit) white; other files declare it",
              frameTable ? "  with extern const lv_image_dsc_t " + table + "[];"
                         : "  with LV_IMAGE_DECLARE(" + name + ");"};
    // Here the clear bits are painted, unlike the other bitmap calls above, so black pixels come
    // out black on white paper without inverting the data.
    case Target::Gxepd2:
      return {"GxEPD2: display.drawInvertedBitmap(x, y, " + name + ", " + size + ", GxEPD_BLACK);",
              "  black where a bit is clear, the picture's black pixels, on white paper; reads through",
              "  pgm_read_byte on AVR, ESP8266 and ESP32 (drawBitmap draws the set bits: with --invert)"};
  }
  // Reached only by a value outside the enumerators. With no default in the switch, compilers can
  // warn when a new enumerator lacks its case.
  return {};
}

}  // namespace dotpack
