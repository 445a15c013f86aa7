/*
 * Chooses a decoder for an input by its first bytes, not by its file name. Sniff reads them and
 * rewinds, so the decoder starts at the first byte, and ownership of the source moves along with
 * the detected kind. Single pictures and frame sequences share this step, and a kind without an
 * animation decoder becomes a sequence through SingleFrame.
 */
#include "dotpack/open_by_content.h"

#include <array>

#include "dotpack/input_source.h"
#include "dotpack/png_picture.h"
#include "formats/decoders.h"
#include "formats/detect.h"
#include "picture/picture_failure.h"

namespace dotpack {
namespace {

struct SniffedInput {
  std::unique_ptr<dotsmith::png::ByteSource> source;
  formats::Kind kind;
};

// The input, back at its start, and what its first bytes say it is.
SniffedInput Sniff(const platform::NativeString& input) {
  std::unique_ptr<dotsmith::png::ByteSource> source = OpenInput(input);
  std::array<std::uint8_t, formats::kSniffBytes> head{};
  const std::size_t length = source->Read(head);
  // OpenInput gives a source that can go back.
  if (!source->Seek(0)) throw dotpack::PictureFailure("this input cannot be read from its start again");
  // Only the bytes really read are judged, so the zero filling after a very short input plays no
  // part.
  const formats::Kind kind = formats::Detect(std::span(head).first(length));
  return {std::move(source), kind};
}

std::unique_ptr<PictureSource> PictureOf(SniffedInput sniffed) {
  if (sniffed.kind == formats::Kind::Png) return std::make_unique<PngPicture>(std::move(sniffed.source));
  const formats::Decoder decoder = formats::DecoderFor(sniffed.kind);
  if (decoder == nullptr) throw dotpack::PictureFailure(formats::UnreadableMessage(sniffed.kind));
  return decoder(std::move(sniffed.source), platform::CanReserveAddressSpace);
}

}  // namespace

std::unique_ptr<PictureSource> OpenPictureByContent(const platform::NativeString& input) {
  return PictureOf(Sniff(input));
}

std::unique_ptr<FrameSequence> OpenFramesByContent(const platform::NativeString& input) {
  SniffedInput sniffed = Sniff(input);
  // The source is moved away only inside this branch; without an animation decoder it is still
  // whole for PictureOf below, which also raises the failure for unreadable kinds.
  if (const formats::AnimationDecoder decoder = formats::AnimationDecoderFor(sniffed.kind)) {
    return decoder(std::move(sniffed.source), platform::CanReserveAddressSpace);
  }
  return std::make_unique<SingleFrame>(PictureOf(std::move(sniffed)));
}

}  // namespace dotpack
