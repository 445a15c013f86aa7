// A GIF file read through giflib a frame at a time: the blocks before each
// frame (its graphic control: transparent colour, delay, disposal), then its
// rows of palette indices, and their colours painted onto a row of the screen.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "formats/decoded_picture.h"

struct GifFileType;

namespace formats {

class GifFile {
public:
  // What the graphic control block before a frame says; without one, nothing is transparent.
  enum class Disposal { Leave, Background, Previous };
  struct Control {
    int transparent = -1;  // the index of the transparent colour, or -1
    std::uint32_t delayMs = 0;
    Disposal disposal = Disposal::Leave;
  };
  // The frame's place on the screen, as the file gives it (it may reach beyond the screen).
  struct Area {
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
  };
  // One row of the frame, in the screen's order: its row number in the frame and its indices.
  using RowHandler = std::function<void(std::uint32_t row, std::span<const std::uint8_t> indices)>;

  // Reads the screen descriptor; raises PictureFailure.
  GifFile(std::unique_ptr<ByteSource> source, MemoryCheck canObtain);
  ~GifFile();
  GifFile(const GifFile&) = delete;
  GifFile& operator=(const GifFile&) = delete;
  GifFile(GifFile&&) = delete;
  GifFile& operator=(GifFile&&) = delete;

  [[nodiscard]] std::uint32_t ScreenWidth() const noexcept { return width_; }
  [[nodiscard]] std::uint32_t ScreenHeight() const noexcept { return height_; }
  [[nodiscard]] MemoryCheck CanObtain() const noexcept { return canObtain_; }

  // Reads up to the next frame's descriptor: false at the file's end after a
  // frame, a failure when the file has none.
  bool NextFrame();
  [[nodiscard]] const Control& FrameControl() const noexcept { return control_; }
  [[nodiscard]] Area FrameArea() const noexcept;
  // Reads every row of the frame (an interlaced one held whole first).
  void ReadRows(const RowHandler& handle);
  // Paints the frame's row of `indices` onto `screenRow` (4 bytes a screen
  // pixel), clipped by the screen; transparent pixels, and indices beyond the
  // colour table, leave what is under them.
  void Paint(std::span<const std::uint8_t> indices, std::span<std::uint8_t> screenRow) const;

  // What giflib reads through: the source, and whether it has come to its end.
  struct Input {
    ByteSource* source;
    bool endedEarly;
  };

private:
  struct Closer {
    void operator()(GifFileType* file) const noexcept;
  };

  // "first frame", "frame 3": what the messages name.
  [[nodiscard]] std::string FrameName() const;
  void Check(int result) const;
  [[noreturn]] void Raise(int code) const;
  [[noreturn]] void RaiseEndsEarly() const;

  std::unique_ptr<ByteSource> source_;
  Input input_;
  MemoryCheck canObtain_;
  std::unique_ptr<GifFileType, Closer> file_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint32_t frames_ = 0;  // read or being read
  Control control_;
  std::vector<std::uint8_t> line_;
};

}  // namespace formats
