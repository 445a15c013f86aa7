// The command line's inputs: every one is a file, told by its content.
#include "dotpack/open_picture.h"

#include "dotpack/open_by_content.h"

namespace dotpack {

std::unique_ptr<PictureSource> OpenPicture(const platform::NativeString& input) {
  return OpenPictureByContent(input);
}

std::unique_ptr<FrameSequence> OpenFrames(const platform::NativeString& input) {
  return OpenFramesByContent(input);
}

}  // namespace dotpack
