// Loading the image the conversion works on from its PNG file.
#pragma once

#include "platform/platform.h"
#include "png/pixels/bit_image.h"

namespace dotsmith {

// Opens the file (other writers excluded), decodes it whole and closes it
// again; raises EFOpenError, or the reader's fault as its ReaderFailure.
png::BitImage ReadImageFile(const platform::NativeString& path);

}  // namespace dotsmith
