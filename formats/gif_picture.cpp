#include "formats/gif_picture.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <string>

#include "picture/picture_failure.h"

namespace formats {
namespace {

int ReadBytes(GifFileType* file, GifByteType* bytes, int count) {
  auto& input = *static_cast<GifPicture::Input*>(file->UserData);
  const std::size_t wanted = static_cast<std::size_t>(std::max(count, 0));
  const std::size_t got = input.source->Read(std::span(bytes, wanted));
  if (got < wanted) input.endedEarly = true;
  return static_cast<int>(got);
}

[[noreturn]] void RaiseEndsEarly() {
  throw dotpack::PictureFailure(
      "this GIF file ends early, before the last row of its first frame; it may be cut short, try obtaining it again");
}

[[noreturn]] void RaiseGifError(int code) {
  const std::string again = "; it may be corrupted, try obtaining it again";
  switch (code) {
    case D_GIF_ERR_READ_FAILED:
    case D_GIF_ERR_EOF_TOO_SOON:
      RaiseEndsEarly();
    case D_GIF_ERR_NOT_ENOUGH_MEM:
      throw dotpack::PictureFailure(
          "not enough memory to decode this GIF file; close other programs, or make it smaller");
    case D_GIF_ERR_NO_SCRN_DSCR:
      throw dotpack::PictureFailure("this GIF file's screen descriptor is damaged" + again);
    case D_GIF_ERR_NO_IMAG_DSCR:
      throw dotpack::PictureFailure("this GIF file's frame descriptor is damaged" + again);
    case D_GIF_ERR_WRONG_RECORD:
      throw dotpack::PictureFailure("this GIF file has a block of no known type before its first frame" + again);
    case D_GIF_ERR_DATA_TOO_BIG:
      throw dotpack::PictureFailure("this GIF file's first frame holds more pixels than its size" + again);
    case D_GIF_ERR_IMAGE_DEFECT:
      throw dotpack::PictureFailure("this GIF file's compressed pixels are damaged" + again);
    default:
      throw dotpack::PictureFailure("this GIF file is damaged" + again);
  }
}

// giflib does not always tell the end of the file from damage: a read that came short does.
void Check(GifFileType* file, int result) {
  if (result != GIF_ERROR) return;
  if (static_cast<GifPicture::Input*>(file->UserData)->endedEarly) RaiseEndsEarly();
  RaiseGifError(file->Error);
}

// Rows of an interlaced frame: every 8th from 0, every 8th from 4, every 4th
// from 2, every 2nd from 1.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 4> kPasses{{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};

}  // namespace

void GifPicture::Closer::operator()(GifFileType* file) const noexcept {
  int error = 0;
  (void)DGifCloseFile(file, &error);
}

GifPicture::GifPicture(std::unique_ptr<ByteSource> source, MemoryCheck canObtain)
    : source_(std::move(source)), input_{source_.get(), false}, canObtain_(canObtain) {
  int error = 0;
  file_.reset(DGifOpen(&input_, ReadBytes, &error));
  if (!file_) {
    if (input_.endedEarly) RaiseEndsEarly();
    RaiseGifError(error);
  }
  CheckSize("GIF", static_cast<std::uint64_t>(std::max(file_->SWidth, 0)),
            static_cast<std::uint64_t>(std::max(file_->SHeight, 0)));
  width_ = static_cast<std::uint32_t>(file_->SWidth);
  height_ = static_cast<std::uint32_t>(file_->SHeight);
  ReadUpToFrame();
}

GifPicture::~GifPicture() = default;

void GifPicture::ReadUpToFrame() {
  GifFileType* file = file_.get();
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    Check(file, DGifGetRecordType(file, &record));
    if (record == TERMINATE_RECORD_TYPE) {
      throw dotpack::PictureFailure(
          "this GIF file has no frame, only its header; it may be corrupted, try obtaining it again");
    }
    if (record == IMAGE_DESC_RECORD_TYPE) break;
    if (record != EXTENSION_RECORD_TYPE) RaiseGifError(D_GIF_ERR_WRONG_RECORD);
    int code = 0;
    GifByteType* block = nullptr;
    Check(file, DGifGetExtension(file, &code, &block));
    // The graphic control block before the frame names its transparent colour.
    GraphicsControlBlock control{};
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] == 4 &&
        DGifExtensionToGCB(4, block + 1, &control) == GIF_OK) {
      transparent_ = control.TransparentColor;
    }
    while (block != nullptr) Check(file, DGifGetExtensionNext(file, &block));
  }
  Check(file, DGifGetImageDesc(file));
  if (file->Image.ColorMap == nullptr && file->SColorMap == nullptr) {
    throw dotpack::PictureFailure(
        "this GIF file has no colour table for its first frame; it may be corrupted, try obtaining it again");
  }
}

void GifPicture::PlaceRow(std::span<const std::uint8_t> indices, std::span<std::uint8_t> rgba) const {
  const GifImageDesc& frame = file_->Image;
  const ColorMapObject& colours = frame.ColorMap != nullptr ? *frame.ColorMap : *file_->SColorMap;
  const auto left = static_cast<std::uint32_t>(frame.Left);
  for (std::size_t x = 0; x < indices.size() && left + x < width_; ++x) {
    std::uint8_t* pixel = rgba.data() + 4 * (left + x);
    const int index = indices[x];
    if (index == transparent_ || index >= colours.ColorCount) {
      // Transparent, and an index beyond the table as most viewers show it.
      std::fill_n(pixel, 4, std::uint8_t{0});
      continue;
    }
    const GifColorType& colour = colours.Colors[index];
    pixel[0] = colour.Red;
    pixel[1] = colour.Green;
    pixel[2] = colour.Blue;
    pixel[3] = 255;
  }
}

std::vector<std::uint8_t> GifPicture::ReadInterlacedFrame() {
  const GifImageDesc& frame = file_->Image;
  const auto frameWidth = static_cast<std::uint32_t>(frame.Width);
  const auto frameHeight = static_cast<std::uint32_t>(frame.Height);
  CheckMemory(canObtain_, std::uint64_t{frameWidth} * frameHeight, "GIF", width_, height_);
  std::vector<std::uint8_t> indices(std::size_t{frameWidth} * frameHeight);
  for (const auto& [first, step] : kPasses) {
    for (std::uint32_t y = first; y < frameHeight; y += step) {
      Check(file_.get(), DGifGetLine(file_.get(), indices.data() + std::size_t{y} * frameWidth, frame.Width));
    }
  }
  return indices;
}

void GifPicture::SendRgba(dotpack::RgbaRowSink& sink) {
  const GifImageDesc& frame = file_->Image;
  const auto frameWidth = static_cast<std::uint32_t>(std::max(frame.Width, 0));
  const auto frameHeight = static_cast<std::uint32_t>(std::max(frame.Height, 0));
  const auto top = static_cast<std::uint32_t>(std::max(frame.Top, 0));
  std::vector<std::uint8_t> whole;
  if (frame.Interlace && frameWidth > 0) whole = ReadInterlacedFrame();
  std::vector<std::uint8_t> line(frame.Interlace ? 0 : frameWidth);
  std::vector<std::uint8_t> rgba(std::size_t{4} * width_);
  for (std::uint32_t y = 0; y < height_; ++y) {
    std::fill(rgba.begin(), rgba.end(), std::uint8_t{0});
    if (y >= top && y - top < frameHeight && frameWidth > 0) {
      const std::uint32_t frameRow = y - top;
      std::span<const std::uint8_t> indices;
      if (frame.Interlace) {
        indices = std::span(whole).subspan(std::size_t{frameRow} * frameWidth, frameWidth);
      } else {
        Check(file_.get(), DGifGetLine(file_.get(), line.data(), frame.Width));
        indices = line;
      }
      PlaceRow(indices, rgba);
    }
    sink.Row(rgba);
  }
}

}  // namespace formats
