#include "dotpack/open_picture.h"

#include <array>

#include "dotpack/input_source.h"
#include "dotpack/png_picture.h"
#include "formats/decoders.h"
#include "formats/detect.h"
#include "picture/picture_failure.h"

namespace dotpack {

std::unique_ptr<PictureSource> OpenPicture(const platform::NativeString& input) {
  std::unique_ptr<dotsmith::png::ByteSource> source = OpenInput(input);
  std::array<std::uint8_t, formats::kSniffBytes> head{};
  const std::size_t length = source->Read(head);
  // OpenInput gives a source that can go back.
  if (!source->Seek(0)) throw dotpack::PictureFailure("this input cannot be read from its start again");
  const formats::Kind kind = formats::Detect(std::span(head).first(length));
  if (kind == formats::Kind::Png) return std::make_unique<PngPicture>(std::move(source));
  const formats::Decoder decoder = formats::DecoderFor(kind);
  if (decoder == nullptr) throw dotpack::PictureFailure(formats::UnreadableMessage(kind));
  return decoder(std::move(source), platform::CanReserveAddressSpace);
}

}  // namespace dotpack
