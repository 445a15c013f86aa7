// Reads a PNG file chunk by chunk into its bit image, stopping at the first
// fault with a Fault (fault.h) that names it.
#pragma once

#include "bit_image.h"
#include "byte_source.h"

namespace dotsmith::png {

BitImage ReadPng(ByteSource& source);

}  // namespace dotsmith::png
