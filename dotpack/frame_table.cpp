/*
 * Writes a table of equally sized frames to a sink, either as C source or as each frame's encoded
 * bytes back to back. WriteFrameTable makes that choice and fixes the order of the C parts: the
 * frame data, then the delays, then the image descriptors, whose initialisers name the data and so
 * must follow it. The parts build their names from one ArrayDescription, which keeps the
 * references between them in agreement.
 */
#include "dotpack/frame_table.h"

#include <string>

namespace dotpack {
namespace {

constexpr std::size_t kDelaysPerLine = 8;

// Each frame in braces of its own, after LVGL's palette where it has one.
void WriteCFrames(const FrameTable& table, ByteSink& sink) {
  const ArrayDescription& array = table.array;
  const bool lvgl = DescriptorOf(array) != Descriptor::None;
  sink.Write(COpening(array));
  for (const std::vector<std::uint8_t>& frame : table.frames) {
    const std::string opening = lvgl ? "  {\n" + std::string(LvglPalette()) : std::string("  {\n");
    const auto values = MakeCValues(sink, opening, "  },\n", Filler(array, frame.size()));
    values->Begin();
    values->Chunk(frame);
    values->End();
  }
  sink.Write("};\n");
}

void WriteDelays(const FrameTable& table, ByteSink& sink) {
  const ArrayDescription& array = table.array;
  std::string text = "\n" + Comment(array, array.name + "_delays[i]: how long frame i shows, in milliseconds");
  text += "const unsigned long " + array.name + "_delays[" + MacroPrefix(array) + "_FRAMES] = {\n";
  for (std::size_t i = 0; i < table.delaysMs.size(); ++i) {
    text += (i % kDelaysPerLine == 0 ? "  " : " ") + std::to_string(table.delaysMs[i]) + ",";
    // With 10 delays, i = 7 ends the first line, i = 8 starts the second, and i = 9 ends it as the
    // last one. Exactly 8 delays meet both conditions at i = 7 and still get a single line break.
    if (i % kDelaysPerLine == kDelaysPerLine - 1 || i + 1 == table.delaysMs.size()) text += "\n";
  }
  sink.Write(text + "};\n");
}

// LVGL's descriptors, one a frame, each pointing at its frame's data.
void WriteDescriptors(const FrameTable& table, ByteSink& sink) {
  const ArrayDescription& array = table.array;
  std::string text = "\nconst " + std::string(DescriptorType(DescriptorOf(array))) + " " + array.name + "[" +
                     MacroPrefix(array) + "_FRAMES] = {\n";
  for (std::size_t i = 0; i < table.frames.size(); ++i) {
    // One element of the data array is one whole frame, so sizeof it counts the palette too, which
    // stands inside the frame's braces.
    const std::string data = array.name + "_map[" + std::to_string(i) + "]";
    text.append("  {.header = ")
        .append(LvglHeaderInitializer(array))
        .append(", .data_size = sizeof ")
        .append(data)
        .append(", .data = ")
        .append(data)
        .append("},\n");
  }
  sink.Write(text + "};\n");
}

}  // namespace

void WriteFrameTable(Format format, const FrameTable& table, ByteSink& sink) {
  if (format != Format::C) {
    // Raw bytes and PBM images follow one another, each frame as it would be alone.
    for (const std::vector<std::uint8_t>& frame : table.frames) {
      const auto encoder = MakeEncoder(format, table.array, sink);
      encoder->Begin();
      encoder->Chunk(frame);
      encoder->End();
    }
    return;
  }
  WriteCFrames(table, sink);
  // The flag decides, not the vector, so the caller must keep `array.delays` and `delaysMs` in
  // agreement.
  if (table.array.delays) WriteDelays(table, sink);
  if (DescriptorOf(table.array) != Descriptor::None) WriteDescriptors(table, sink);
}

}  // namespace dotpack
