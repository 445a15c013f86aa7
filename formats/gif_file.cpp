/*
 * Reads a GIF through giflib in the order the file stores it, turning giflib's error codes into
 * PictureFailure messages. The constructor opens the file and takes the screen size; after that
 * each NextFrame has to be followed by one ReadRows, since both move the same giflib position
 * forward and the next record starts where the pixels end. NextFrame leaves the frame's control
 * values and descriptor behind, and Paint uses them to colour the rows that ReadRows hands out.
 * Check stands behind the giflib calls made once the file is open, and input_ tells it whether a
 * failure was really the end of the data.
 */
#include "formats/gif_file.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>

#include "picture/picture_failure.h"

namespace formats {
namespace {

// giflib calls this for its input, with UserData being the input_ passed to DGifOpen. A count
// below the one asked for is taken as the end of the file, so the source's Read may come short
// only there.
int ReadBytes(GifFileType* file, GifByteType* bytes, int count) {
  auto& input = *static_cast<GifFile::Input*>(file->UserData);
  const std::size_t wanted = static_cast<std::size_t>(std::max(count, 0));
  const std::size_t got = input.source->Read(std::span(bytes, wanted));
  if (got < wanted) input.endedEarly = true;
  return static_cast<int>(got);
}

// Rows of an interlaced frame: every 8th from 0, every 8th from 4, every 4th
// from 2, every 2nd from 1.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 4> kPasses{{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};

GifFile::Disposal DisposalOf(int method) {
  switch (method) {
    case DISPOSE_BACKGROUND:
      return GifFile::Disposal::Background;
    case DISPOSE_PREVIOUS:
      return GifFile::Disposal::Previous;
    default:
      // Unspecified, "do not dispose", and the values the format leaves undefined.
      return GifFile::Disposal::Leave;
  }
}

}  // namespace

void GifFile::Closer::operator()(GifFileType* file) const noexcept {
  // The code is dropped because a deleter that is noexcept has no way to report it.
  int error = 0;
  (void)DGifCloseFile(file, &error);
}

GifFile::GifFile(std::unique_ptr<ByteSource> source, MemoryCheck canObtain)
    : source_(std::move(source)), input_{source_.get(), false}, canObtain_(canObtain) {
  int error = 0;
  // DGifOpen already reads the header through ReadBytes, so input_ must be set up before this
  // call. giflib keeps its address, one reason a GifFile cannot be moved.
  file_.reset(DGifOpen(&input_, ReadBytes, &error));
  // Check cannot be used here: it takes the error from file_, which is null when opening fails.
  if (!file_) {
    if (input_.endedEarly) RaiseEndsEarly();
    Raise(error);
  }
  // A negative size becomes 0 first; cast directly, -1 would turn into a huge unsigned number.
  CheckSize("GIF", static_cast<std::uint64_t>(std::max(file_->SWidth, 0)),
            static_cast<std::uint64_t>(std::max(file_->SHeight, 0)));
  width_ = static_cast<std::uint32_t>(file_->SWidth);
  height_ = static_cast<std::uint32_t>(file_->SHeight);
}

GifFile::~GifFile() = default;

std::string GifFile::FrameName() const {
  // A count of 0 also reads "first frame", for failures in the constructor before NextFrame has
  // run.
  return frames_ <= 1 ? "first frame" : "frame " + std::to_string(frames_);
}

void GifFile::RaiseEndsEarly() const {
  throw dotpack::PictureFailure("this GIF file ends early, before the last row of its " + FrameName() +
                                "; it may be cut short, try obtaining it again");
}

void GifFile::Raise(int code) const {
  const std::string again = "; it may be corrupted, try obtaining it again";
  switch (code) {
    case D_GIF_ERR_READ_FAILED:
    case D_GIF_ERR_EOF_TOO_SOON:
      // Needs no break, as RaiseEndsEarly does not return.
      RaiseEndsEarly();
    case D_GIF_ERR_NOT_ENOUGH_MEM:
      throw dotpack::PictureFailure(
          "not enough memory to decode this GIF file; close other programs, or make it smaller");
    case D_GIF_ERR_NO_SCRN_DSCR:
      throw dotpack::PictureFailure("this GIF file's screen descriptor is damaged" + again);
    case D_GIF_ERR_NO_IMAG_DSCR:
      throw dotpack::PictureFailure("this GIF file's frame descriptor is damaged" + again);
    case D_GIF_ERR_WRONG_RECORD:
      throw dotpack::PictureFailure("this GIF file has a block of no known type before its " + FrameName() + again);
    case D_GIF_ERR_DATA_TOO_BIG:
      throw dotpack::PictureFailure("this GIF file's " + FrameName() + " holds more pixels than its size" + again);
    case D_GIF_ERR_IMAGE_DEFECT:
      throw dotpack::PictureFailure("this GIF file's compressed pixels are damaged" + again);
    default:
      throw dotpack::PictureFailure("this GIF file is damaged" + again);
  }
}

// giflib does not always tell the end of the file from damage: a read that came short does.
void GifFile::Check(int result) const {
  if (result != GIF_ERROR) return;
  if (input_.endedEarly) RaiseEndsEarly();
  Raise(file_->Error);
}

bool GifFile::NextFrame() {
  GifFileType* file = file_.get();
  // Counted before anything is read, so that messages name the frame being looked for.
  ++frames_;
  // A graphic control block speaks for the one frame after it.
  control_ = Control{};
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    Check(DGifGetRecordType(file, &record));
    if (record == TERMINATE_RECORD_TYPE) {
      // The count includes the frame just sought: 1 here means the file ended before its first
      // frame, while 3 means two were read and the end is a normal one.
      if (frames_ > 1) return false;
      throw dotpack::PictureFailure(
          "this GIF file has no frame, only its header; it may be corrupted, try obtaining it again");
    }
    if (record == IMAGE_DESC_RECORD_TYPE) break;
    if (record != EXTENSION_RECORD_TYPE) Raise(D_GIF_ERR_WRONG_RECORD);
    int code = 0;
    GifByteType* block = nullptr;
    Check(DGifGetExtension(file, &code, &block));
    GraphicsControlBlock control{};
    // block[0] is the block's length and its data starts at block + 1. A control block of another
    // length is passed over, leaving the defaults.
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] == 4 &&
        DGifExtensionToGCB(4, block + 1, &control) == GIF_OK) {
      // giflib gives -1 when no colour is transparent, the same value as Control's default, and no
      // index equals it.
      control_.transparent = control.TransparentColor;
      // The file counts in hundredths of a second: 7 becomes 70 ms.
      control_.delayMs = static_cast<std::uint32_t>(std::max(control.DelayTime, 0)) * 10;
      control_.disposal = DisposalOf(control.DisposalMode);
    }
    while (block != nullptr) Check(DGifGetExtensionNext(file, &block));
  }
  Check(DGifGetImageDesc(file));
  // Paint dereferences one of these two tables without looking, and relies on this test.
  if (file->Image.ColorMap == nullptr && file->SColorMap == nullptr) {
    throw dotpack::PictureFailure("this GIF file has no colour table for its " + FrameName() +
                                  "; it may be corrupted, try obtaining it again");
  }
  return true;
}

GifFile::Area GifFile::FrameArea() const noexcept {
  const GifImageDesc& frame = file_->Image;
  return {static_cast<std::uint32_t>(std::max(frame.Left, 0)), static_cast<std::uint32_t>(std::max(frame.Top, 0)),
          static_cast<std::uint32_t>(std::max(frame.Width, 0)), static_cast<std::uint32_t>(std::max(frame.Height, 0))};
}

// Calls `handle` from the top row down in both branches, whatever order the file stores. The
// indices passed are valid only during that call, since line_ is overwritten by the next row.
void GifFile::ReadRows(const RowHandler& handle) {
  const Area area = FrameArea();
  if (area.width == 0) return;
  GifFileType* file = file_.get();
  if (!file->Image.Interlace) {
    line_.resize(area.width);
    for (std::uint32_t y = 0; y < area.height; ++y) {
      Check(DGifGetLine(file, line_.data(), file->Image.Width));
      handle(y, line_);
    }
    return;
  }
  // Multiplied in 64 bits, so that the amount asked about cannot wrap.
  CheckMemory(canObtain_, std::uint64_t{area.width} * area.height, "GIF", width_, height_);
  std::vector<std::uint8_t> indices(std::size_t{area.width} * area.height);
  for (const auto& [first, step] : kPasses) {
    // For 10 rows the file's order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9; each goes
    // straight to its final place in `indices`.
    for (std::uint32_t y = first; y < area.height; y += step) {
      Check(DGifGetLine(file, indices.data() + std::size_t{y} * area.width, file->Image.Width));
    }
  }
  for (std::uint32_t y = 0; y < area.height; ++y) {
    handle(y, std::span<const std::uint8_t>(indices).subspan(std::size_t{y} * area.width, area.width));
  }
}

void GifFile::Paint(std::span<const std::uint8_t> indices, std::span<std::uint8_t> screenRow) const {
  const GifImageDesc& frame = file_->Image;
  // The frame's own table wins over the one shared by the file.
  const ColorMapObject& colours = frame.ColorMap != nullptr ? *frame.ColorMap : *file_->SColorMap;
  const std::uint32_t left = FrameArea().left;
  // With a screen 100 wide and a frame at left 90 and 20 wide, x stops after 9. A frame wholly to
  // the right paints nothing.
  for (std::size_t x = 0; x < indices.size() && left + x < width_; ++x) {
    const int index = indices[x];
    if (index == control_.transparent || index >= colours.ColorCount) continue;
    std::uint8_t* pixel = screenRow.data() + 4 * (left + x);
    const GifColorType& colour = colours.Colors[index];
    pixel[0] = colour.Red;
    pixel[1] = colour.Green;
    pixel[2] = colour.Blue;
    pixel[3] = 255;
  }
}

}  // namespace formats
