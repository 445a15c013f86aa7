#include "png/rows/image_data_rows.h"

#include <algorithm>

#include "png/rows/unfilter.h"

namespace dotsmith::png {

ImageDataRows::ImageDataRows(IdatStream& input, const ImageHeader& header, std::size_t stride, std::size_t passCount)
    : input_(input), cursor_(header, passCount), pixelBytes_(std::max<std::size_t>(1, BitsPerPixel(header) / 8)) {
  // An interlaced image of width 0 has no pass with pixels: its image data is
  // never inflated, so any IDAT content is accepted.
  if (cursor_.Done()) return;
  buffer_.emplace(stride, cursor_.LongestRow(), cursor_.TotalBytes());
  feed_.emplace(input);
}

std::optional<ImageDataRows::Row> ImageDataRows::Next() {
  if (rowTaken_) {
    rowTaken_ = false;
    if (cursor_.Advance() && !cursor_.Done()) buffer_->StartPass();
  }
  if (cursor_.Done()) {
    // Rows complete means nothing after them matters, not even a zlib error
    // in the call that completed them or the stream's own check value.
    if (!finished_) input_.Finish();
    finished_ = true;
    return std::nullopt;
  }
  while (true) {
    if (const auto row = buffer_->NextRow(cursor_.RowLength())) {
      Unfilter(row->filter, row->data, row->prior, pixelBytes_);
      rowTaken_ = true;
      return Row{cursor_.PassIndex(), cursor_.CurrentPass(), cursor_.RowInPass(), row->data};
    }
    // Only now, with the rows it completed taken, do zlib's complaints count.
    buffer_->MakeRoom(cursor_.RowLength());
    const auto produced = feed_->Inflate(buffer_->FreeRoom());
    if (!produced) return std::nullopt;
    buffer_->Fill(*produced);
  }
}

}  // namespace dotsmith::png
