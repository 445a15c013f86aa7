// An input opened as the picture source of its format, told by its content.
#pragma once

#include <memory>

#include "picture/frames.h"
#include "picture/rows.h"
#include "platform/platform.h"

namespace dotpack {

// `input`: a path, or "-" for standard input. Raises Dotsmith's failure
// classes, worded for people, for an input that does not open and for a
// PNG file's faults, and dotpack::PictureFailure, in words for people, for
// the rest.
std::unique_ptr<PictureSource> OpenPicture(const platform::NativeString& input);

// Every frame of `input`: each of an animation (a GIF file), the one of any
// other picture (a PNG file with an animation is its default image). Raises as OpenPicture.
std::unique_ptr<FrameSequence> OpenFrames(const platform::NativeString& input);

}  // namespace dotpack
