// Writes seeds for the formats' fuzz targets into FOLDER/bmp, /jpeg, /gif
// and /webp: small pictures of each kind the decoders read, made here with
// the test pictures, our BMP writer and the libraries' own encoders.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "tests/formats/picture_files.h"
#include "tests/support/run_program.h"

#if DOTPACK_READS_JPEG
#include <jpeglib.h>
#endif
#if DOTPACK_READS_GIF
#include <gif_lib.h>
#endif
#if DOTPACK_READS_WEBP
#include <webp/encode.h>
#endif

namespace {

namespace fs = std::filesystem;
using formats_test::Bytes;
using formats_test::Rgba;

// Makes the folder itself, so a caller may name one that does not exist yet; an existing folder is
// no error, which the repeated calls for one format rely on.
void Save(const fs::path& folder, const std::string& name, const Bytes& bytes) {
  fs::create_directories(folder);
  testing_support::WriteFile(folder / name, bytes);
}

// A width of 13 leaves rows that need padding to BMP's multiple of four bytes: 13 pixels take 2
// bytes at 1 bit, 7 at 4 bits and 39 at 24 bits. At 1 and 4 bits the last pixel also ends inside a
// byte.
void BmpSeeds(const fs::path& folder) {
  const Rgba picture = formats_test::TestPicture(13, 7, 1, true);
  const Rgba few = formats_test::PalettePicture(13, 7, 2, 2);
  Save(folder, "1bit.bmp", formats_test::Bmp(few, {1, false, false, 40}));
  Save(folder, "4bit-top-down.bmp", formats_test::Bmp(few, {4, true, false, 40}));
  Save(folder, "8bit-core.bmp", formats_test::Bmp(few, {8, false, false, 12}));
  Save(folder, "16bit.bmp", formats_test::Bmp(picture, {16, false, false, 40}));
  Save(folder, "16bit-masks.bmp", formats_test::Bmp(picture, {16, false, true, 40}));
  Save(folder, "24bit.bmp", formats_test::Bmp(picture, {24, false, false, 40}));
  Save(folder, "32bit-v5-alpha.bmp", formats_test::Bmp(picture, {32, true, true, 124}));
}

#if DOTPACK_READS_JPEG
// Baseline and progressive, colour and grey; libjpeg's default error
// handling ends the program, which is right for a generator.
Bytes Jpeg(const Rgba& picture, bool progressive, bool grey) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // The error handler is set before jpeg_create_compress, which may already report through it.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer the library allocates one itself and enlarges it as needed; it belongs to
  // the caller afterwards.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = picture.width;
  info.image_height = picture.height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set first; the grey and progressive choices
  // below then override them.
  jpeg_set_defaults(&info);
  if (grey) jpeg_set_colorspace(&info, JCS_GRAYSCALE);
  // The progressive scan script is made for the colour space in force, so this has to follow the
  // change to grey.
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  Bytes row(std::size_t{3} * picture.width);
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    // Takes the first three bytes of each pixel and leaves its alpha out, as input_components
    // promises three.
    for (std::uint32_t x = 0; x < picture.width; ++x) std::copy_n(picture.At(x, y), 3, row.begin() + 3 * x);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  // Flushes the last data and brings buffer and size up to date; before this they do not describe
  // the whole file.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes bytes(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

void JpegSeeds(const fs::path& folder) {
  const Rgba picture = formats_test::TestPicture(40, 24, 3);
  Save(folder, "baseline.jpg", Jpeg(picture, false, false));
  Save(folder, "progressive.jpg", Jpeg(picture, true, false));
  Save(folder, "grey.jpg", Jpeg(picture, false, true));
}
#endif

#if DOTPACK_READS_GIF
// The library's write callback: UserData is the pointer given to EGifOpen, and returning less than
// count would be taken as a failed write.
int Append(GifFileType* file, const GifByteType* bytes, int count) {
  auto& out = *static_cast<Bytes*>(file->UserData);
  out.insert(out.end(), bytes, bytes + count);
  return count;
}

// A frame of `colours` colours at (left, top) of a larger screen, the last colour transparent.
Bytes Gif(bool interlaced, int left, int top) {
  constexpr int kWidth = 12;
  constexpr int kHeight = 9;
  Bytes out;
  int error = 0;
  GifFileType* file = EGifOpen(&out, Append, &error);
  ColorMapObject* colours = GifMakeMapObject(8, nullptr);
  for (int i = 0; i < 8; ++i)
    colours->Colors[i] = {static_cast<GifByteType>(30 * i), static_cast<GifByteType>(255 - 30 * i), 99};
  // The version goes out with the screen descriptor, so it has to be chosen before that.
  EGifSetGifVersion(file, true);
  // The screen is larger than the frame even at offset 0: 14 x 10 there, and 17 x 12 for a frame
  // at (3, 2).
  EGifPutScreenDesc(file, kWidth + left + 2, kHeight + top + 1, 8, 0, colours);
  GraphicsControlBlock control{};
  control.TransparentColor = 7;
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  // A graphics control extension applies to the image that follows it, so it is written before the
  // image descriptor.
  EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, 4, extension);
  EGifPutImageDesc(file, left, top, kWidth, kHeight, interlaced, nullptr);
  GifPixelType line[kWidth];
  for (int y = 0; y < kHeight; ++y) {
    // Colours run in diagonals, and index 7, the transparent one, occurs among them, as at x = 3,
    // y = 4.
    for (int x = 0; x < kWidth; ++x) line[x] = static_cast<GifPixelType>((x + y) % 8);
    EGifPutLine(file, line, kWidth);
  }
  // Closing writes the file's trailer through Append, so `out` is complete only from here on and
  // has to live until then.
  EGifCloseFile(file, &error);
  GifFreeMapObject(colours);
  return out;
}

void GifSeeds(const fs::path& folder) {
  Save(folder, "plain.gif", Gif(false, 0, 0));
  Save(folder, "interlaced.gif", Gif(true, 0, 0));
  Save(folder, "offset.gif", Gif(false, 3, 2));
}
#endif

#if DOTPACK_READS_WEBP
void WebpSeeds(const fs::path& folder) {
  const Rgba picture = formats_test::TestPicture(24, 16, 4, true);
  for (const bool lossless : {false, true}) {
    std::uint8_t* output = nullptr;
    // The stride counts bytes, not pixels: 4 * 24 = 96.
    const int stride = static_cast<int>(4 * picture.width);
    const auto width = static_cast<int>(picture.width);
    const auto height = static_cast<int>(picture.height);
    const std::size_t size = lossless ? WebPEncodeLosslessRGBA(picture.pixels.data(), width, height, stride, &output)
                                      : WebPEncodeRGBA(picture.pixels.data(), width, height, stride, 80, &output);
    Save(folder, lossless ? "lossless.webp" : "lossy.webp", Bytes(output, output + size));
    // The encoder allocated the output, so it is released with the library's own function, after
    // Save was given a copy.
    WebPFree(output);
  }
}
#endif

}  // namespace

// Gives each format a subfolder of its own; a format whose library is not built in gets none.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_format_seeds FOLDER\n";
    return 2;
  }
  const fs::path folder = argv[1];
  BmpSeeds(folder / "bmp");
#if DOTPACK_READS_JPEG
  JpegSeeds(folder / "jpeg");
#endif
#if DOTPACK_READS_GIF
  GifSeeds(folder / "gif");
#endif
#if DOTPACK_READS_WEBP
  WebpSeeds(folder / "webp");
#endif
  return 0;
}
