// The bytes of one input: a file, or standard input for "-". Where the input
// cannot go back (a pipe), it is read into memory first, since the PNG
// reader's RGBA rows and the BMP reader's bottom-up rows read it again.
#pragma once

#include <memory>

#include "platform/platform.h"
#include "png/stream/byte_source.h"

namespace dotpack {

// The input's name for standard input.
bool IsStandardInput(const platform::NativeString& input);

// The input from its first byte, able to go back there. Raises the open
// failure for people (dotpack/file_failures.h), or a PictureFailure when memory runs short.
std::unique_ptr<dotsmith::png::ByteSource> OpenInput(const platform::NativeString& input);

}  // namespace dotpack
