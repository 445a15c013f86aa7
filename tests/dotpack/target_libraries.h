// Each --for target's library as a test draws with it: the call its comment
// must give, where the call reads on AVR, and the model of the call
// (draw_models.h) drawing a C text's array; the frames of a table's text.
#pragma once

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/dotpack/draw_models.h"
#include "tests/dotpack/row_collector.h"

namespace dotpack_test {

// The values of the array the text defines first.
inline Bytes ArrayValues(const std::string& text) {
  const auto start = text.find(" = {\n");
  const auto end = text.find("};", start);
  if (start == std::string::npos || end == std::string::npos) {
    ADD_FAILURE() << "no array in " << text;
    return {};
  }
  Bytes values;
  const std::string body = text.substr(start, end - start);
  const std::regex value("0x([0-9A-F]{2})");
  for (auto it = std::sregex_iterator(body.begin(), body.end(), value); it != std::sregex_iterator(); ++it) {
    values.push_back(static_cast<std::uint8_t>(std::stoul((*it)[1].str(), nullptr, 16)));
  }
  return values;
}

inline std::size_t Field(const std::string& text, const std::string& field) {
  std::smatch match;
  if (!std::regex_search(text, match, std::regex("\\." + field + " = ([0-9]+)"))) {
    ADD_FAILURE() << "no ." << field << " in " << text;
    return 0;
  }
  return std::stoul(match[1].str());
}

// Where the model draws the picture on a larger canvas: off the corner, so
// that anything drawn beyond the picture is seen.
constexpr std::size_t kX = 3;
constexpr std::size_t kY = 5;
constexpr std::size_t kMargin = 11;

struct Library {
  std::string target;
  std::string call;  // the call in the comment, {name}, {w} and {h} standing for the array and its size
  Reads reads;
  bool background;  // the canvas before drawing
  // Draws the C text's array on the canvas at (kX, kY).
  std::function<void(Canvas&, const std::string& text, std::size_t w, std::size_t h)> draw;
};

inline std::vector<Library> Libraries() {
  return {
      {"adafruit-gfx", "display.drawBitmap(x, y, {name}, {w}, {h}, SSD1306_WHITE);", Reads::Flash, false,
       [](Canvas& c, const std::string& text, std::size_t w, std::size_t h) {
         AdafruitDrawBitmap(c, kX, kY, ArrayValues(text), w, h);
       }},
      {"adafruit-gfx-xbm", "display.drawXBitmap(x, y, {name}, {w}, {h}, SSD1306_WHITE);", Reads::Flash, false,
       [](Canvas& c, const std::string& text, std::size_t w, std::size_t h) {
         AdafruitDrawXBitmap(c, kX, kY, ArrayValues(text), w, h);
       }},
      {"u8g2", "u8g2.drawXBMP(x, y, {w}, {h}, {name});", Reads::Flash, false,
       [](Canvas& c, const std::string& text, std::size_t w, std::size_t h) {
         U8g2DrawXbm(c, kX, kY, w, h, ArrayValues(text));
       }},
      {"thingpulse-xbm", "display.drawXbm(x, y, {w}, {h}, {name});", Reads::Flash, false,
       [](Canvas& c, const std::string& text, std::size_t w, std::size_t h) {
         ThingPulseDrawXbm(c, kX, kY, w, h, ArrayValues(text));
       }},
      {"thingpulse-fast", "display.drawFastImage(x, y, {w}, {h}, {name});", Reads::Flash, false,
       [](Canvas& c, const std::string& text, std::size_t w, std::size_t h) {
         ThingPulseDrawFastImage(c, kX, kY, w, h, ArrayValues(text));
       }},
      {"gxepd2", "display.drawInvertedBitmap(x, y, {name}, {w}, {h}, GxEPD_BLACK);", Reads::Flash, true,
       [](Canvas& c, const std::string& text, std::size_t w, std::size_t h) {
         Gxepd2DrawInvertedBitmap(c, kX, kY, ArrayValues(text), w, h);
       }},
      {"lvgl8", "lv_img_set_src(img, &{name});", Reads::NotOnAvr, false,
       [](Canvas& c, const std::string& text, std::size_t w, std::size_t h) {
         EXPECT_NE(text.find(".cf = LV_IMG_CF_INDEXED_1BIT"), std::string::npos);
         ASSERT_EQ(Field(text, "w"), w);
         ASSERT_EQ(Field(text, "h"), h);
         Canvas image(w, h, false);
         LvglDecodeIndexed1(image, ArrayValues(text), w, h, (w + 7) / 8);
         for (std::size_t y = 0; y < h; ++y) {
           for (std::size_t x = 0; x < w; ++x) c.Set(kX + x, kY + y, image.pixels[y][x]);
         }
       }},
      {"lvgl9", "lv_image_set_src(img, &{name});", Reads::NotOnAvr, false,
       [](Canvas& c, const std::string& text, std::size_t w, std::size_t h) {
         EXPECT_NE(text.find(".magic = LV_IMAGE_HEADER_MAGIC, .cf = LV_COLOR_FORMAT_I1"), std::string::npos);
         ASSERT_EQ(Field(text, "w"), w);
         ASSERT_EQ(Field(text, "h"), h);
         Canvas image(w, h, false);
         LvglDecodeIndexed1(image, ArrayValues(text), w, h, Field(text, "stride"));
         for (std::size_t y = 0; y < h; ++y) {
           for (std::size_t x = 0; x < w; ++x) c.Set(kX + x, kY + y, image.pixels[y][x]);
         }
       }},
  };
}

inline std::string Filled(std::string call, const std::string& name, const std::string& w, const std::string& h) {
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"{name}", name}, {"{w}", w}, {"{h}", h}}) {
    for (auto at = call.find(key); at != std::string::npos; at = call.find(key)) call.replace(at, key.size(), value);
  }
  return call;
}

// Each frame's braces of the table as the text of an array of its own, and
// LVGL's descriptor of the frame after it.
inline std::vector<std::string> FrameTexts(const std::string& text) {
  std::vector<std::string> frames;
  const auto end = text.find("\n};\n");
  std::vector<std::string> descriptors;
  const std::regex descriptor("\n  \\{\\.header = [^\n]*");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), descriptor); it != std::sregex_iterator(); ++it) {
    descriptors.push_back(it->str());
  }
  for (auto at = text.find("\n  {\n"); at < end; at = text.find("\n  {\n", at + 1)) {
    const auto close = text.find("\n  },\n", at);
    std::string frame = " = {\n" + text.substr(at + 5, close - at - 4) + "};\n";
    if (frames.size() < descriptors.size()) frame += descriptors[frames.size()];
    frames.push_back(frame);
  }
  return frames;
}

}  // namespace dotpack_test
