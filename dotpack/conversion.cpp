#include "dotpack/conversion.h"

#include "dotpack/binarizer.h"
#include "dotpack/layout.h"

namespace dotpack {

void Convert(PictureSource& picture, const PixelRule& rule, Shape shape, Encoder& encoder, BitRowSink* watcher) {
  LayoutStage layout(shape.layout, shape.bitOrder, picture.Width(), encoder);
  BitRowFanout finalBits(picture.Width(), rule.invert);
  finalBits.Add(layout);
  if (watcher != nullptr) finalBits.Add(*watcher);
  encoder.Begin();
  if (NeedsColour(rule)) {
    const auto binarizer = MakeBinarizer(rule, picture.Width(), finalBits);
    picture.SendRgba(*binarizer);
  } else {
    // The reader's own bits are Dotsmith's rule exactly.
    picture.SendBits(finalBits);
  }
  layout.Finish();
  encoder.End();
}

}  // namespace dotpack
