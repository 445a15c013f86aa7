/*
 * Maps a kind of file to the function that opens it, and words the refusal where there is none.
 * The kFormats table drives both: DecoderFor takes the function from it, ReadFormats the names,
 * and UnreadableMessage asks whether a kind is listed at all. The build's switches turn a row's
 * function into nullptr but keep the row.
 */
#include "formats/decoders.h"

#include <array>
#include <vector>

#include "formats/bmp_picture.h"
#if DOTPACK_READS_JPEG
#include "formats/jpeg_picture.h"
#endif
#if DOTPACK_READS_GIF
#include "formats/gif_animation.h"
#include "formats/gif_picture.h"
#endif
#if DOTPACK_READS_WEBP
#include "formats/webp_picture.h"
#endif

namespace formats {
namespace {

// Gives the decoders one signature, so that their instances fit Decoder or, with FrameSequence as
// Base, AnimationDecoder. A class such as BmpPicture, whose constructor takes the source alone, is
// built without canObtain.
template <class Picture, class Base = dotpack::PictureSource>
std::unique_ptr<Base> Open(std::unique_ptr<ByteSource> source, MemoryCheck canObtain) {
  if constexpr (std::is_constructible_v<Picture, std::unique_ptr<ByteSource>, MemoryCheck>) {
    return std::make_unique<Picture>(std::move(source), canObtain);
  } else {
    return std::make_unique<Picture>(std::move(source));
  }
}

struct Entry {
  Kind kind;
  const char* name;
  Decoder decoder;  // nullptr where this build has none
};

// In the order the messages name them.
constexpr std::array kFormats {
  Entry{Kind::Png, "PNG", nullptr},
#if DOTPACK_READS_JPEG
      Entry{Kind::Jpeg, "JPEG", Open<JpegPicture>},
#else
      Entry{Kind::Jpeg, "JPEG", nullptr},
#endif
#if DOTPACK_READS_GIF
      Entry{Kind::Gif, "GIF", Open<GifPicture>},
#else
      Entry{Kind::Gif, "GIF", nullptr},
#endif
#if DOTPACK_READS_WEBP
      Entry{Kind::Webp, "WebP", Open<WebpPicture>},
#else
      Entry{Kind::Webp, "WebP", nullptr},
#endif
      Entry{Kind::Bmp, "BMP", Open<BmpPicture>},
};

// PNG has no function in the table and still counts as read.
bool Reads(const Entry& entry) {
  return entry.kind == Kind::Png || entry.decoder != nullptr;
}

}  // namespace

Decoder DecoderFor(Kind kind) {
  for (const Entry& entry : kFormats) {
    if (entry.kind == kind) return entry.decoder;
  }
  return nullptr;
}

AnimationDecoder AnimationDecoderFor([[maybe_unused]] Kind kind) {
#if DOTPACK_READS_GIF
  if (kind == Kind::Gif) return Open<GifAnimation, dotpack::FrameSequence>;
#endif
  return nullptr;
}

std::string ReadFormats() {
  std::vector<std::string> names;
  for (const Entry& entry : kFormats) {
    if (Reads(entry)) names.emplace_back(entry.name);
  }
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The last of several names follows " and ", the others a comma: three give "PNG, GIF and
    // BMP", one stands alone.
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

std::string UnreadableMessage(Kind kind) {
  const std::string description(Description(kind));
  for (const Entry& entry : kFormats) {
    // A format without its decoder still has a row, so the message blames this build and not
    // dotpack as a whole.
    if (entry.kind == kind) return description + "; this build reads " + ReadFormats() + " only";
  }
  const std::string advice(Advice(kind));
  if (advice.empty()) return description + "; dotpack reads " + ReadFormats();
  // The description of Unknown already names dotpack, so the sentence goes on with "it".
  if (kind == Kind::Unknown) return description + "; it reads " + ReadFormats() + " (" + advice + ")";
  return description + ", which dotpack does not read; it reads " + ReadFormats() + " (" + advice + ")";
}

}  // namespace formats
