// The inputs of the file system opened by what their first bytes say they are.
#pragma once

#include <memory>

#include "picture/frames.h"
#include "picture/rows.h"
#include "platform/platform.h"

namespace dotpack {

// As OpenPicture and OpenFrames (open_picture.h), which the command line's
// dotpack is, and the web page's falls back to.
std::unique_ptr<PictureSource> OpenPictureByContent(const platform::NativeString& input);
std::unique_ptr<FrameSequence> OpenFramesByContent(const platform::NativeString& input);

}  // namespace dotpack
