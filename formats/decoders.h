// The decoders this build has, and what dotpack says of a file it cannot read.
// PNG files are dotpack's own (dotpack/png_picture.h); each other format has
// its decoder where the build found its library.
#pragma once

#include <memory>
#include <string>

#include "formats/decoded_picture.h"
#include "formats/detect.h"
#include "picture/frames.h"

namespace formats {

using Decoder = std::unique_ptr<dotpack::PictureSource> (*)(std::unique_ptr<ByteSource> source, MemoryCheck canObtain);

// The decoder of `kind` in this build; nullptr for PNG and for what it cannot read.
Decoder DecoderFor(Kind kind);

using AnimationDecoder = std::unique_ptr<dotpack::FrameSequence> (*)(std::unique_ptr<ByteSource> source,
                                                                     MemoryCheck canObtain);

// The decoder of every frame of `kind` in this build (GIF); nullptr for a
// format of still pictures and for what it cannot read.
AnimationDecoder AnimationDecoderFor(Kind kind);

// "PNG, JPEG, GIF, WebP and BMP": the formats this build reads.
std::string ReadFormats();

// What dotpack says of a file of `kind` that it has no decoder for, e.g.
// "an SVG drawing, which dotpack does not read; it reads PNG, ... (convert it
// first, e.g. rsvg-convert or ImageMagick)", or "a JPEG file; this build reads
// PNG and BMP only".
std::string UnreadableMessage(Kind kind);

}  // namespace formats
