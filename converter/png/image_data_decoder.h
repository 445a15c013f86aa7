// Inflating, unfiltering and reducing the image data straight into the bit image.
#pragma once

#include "bit_image.h"
#include "idat_stream.h"
#include "image_header.h"
#include "row_reducer.h"

namespace dotsmith::png {

// Decodes every row of every pass from `input` into `image`, stopping once
// the last row is complete; then tests the last IDAT chunk's check value.
void DecodeImageData(IdatStream& input, const ImageHeader& header, const RowReducer& reducer, BitImage& image);

}  // namespace dotsmith::png
