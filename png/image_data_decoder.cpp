#include "png/image_data_decoder.h"

#include <algorithm>
#include <exception>
#include <new>
#include <system_error>

#include "png/stream/fault.h"
#if DOTSMITH_FAST_INFLATE
#include "png/fast/fast_path.h"
#endif

namespace dotsmith::png {

namespace {

void DecodeWithZlib(IdatStream& input, const ImageHeader& header, std::size_t stride, UnfilteredRowSink& sink) {
  ImageDataRows rows(input, header, stride);
  while (const auto row = rows.Next()) sink.Row(row->pass, row->rowInPass, row->data);
}

#if DOTSMITH_FAST_INFLATE
// The fast inflater, where it may be tried: zlib can take over from the
// start (the file can go back, the sink can forget), and the image is big
// enough to gain. Any failure on the way is zlib's to judge, from the start.
bool DecodeFast(IdatStream& input, const ImageHeader& header, std::size_t stride, UnfilteredRowSink& sink,
                IsalLoader loadIsal) {
  if (!sink.CanStartAgain() || !FastPathPays(header) || !input.Rewind()) return false;
  bool decoded = false;
  {
    // The library lives for this attempt only: zlib, if it decodes again, has its memory.
    const std::optional<inflate::IsalLibrary> isal = loadIsal();
    if (!isal) return false;
    try {
      decoded = DecodeOnThreads(input, header, stride, *isal, sink);
    } catch (const Fault&) {
    } catch (const std::bad_alloc&) {
    } catch (const std::system_error&) {  // no second thread to be had
    }
  }
  if (!decoded) {
    sink.StartAgain();
    // A source that could go back before and cannot now has ended inside the image data.
    if (!input.Rewind()) Fail(FaultKind::InvalidCrc);
  }
  return decoded;
}
#endif

}  // namespace

#if DOTSMITH_FAST_INFLATE
void DecodeImageData(IdatStream& input, const ImageHeader& header, std::size_t stride, UnfilteredRowSink& sink,
                     IsalLoader loadIsal) {
  if (!DecodeFast(input, header, stride, sink, loadIsal)) DecodeWithZlib(input, header, stride, sink);
}
#endif

void DecodeImageData(IdatStream& input, const ImageHeader& header, std::size_t stride, UnfilteredRowSink& sink) {
#if DOTSMITH_FAST_INFLATE
  DecodeImageData(input, header, stride, sink, inflate::SystemIsal);
#else
  DecodeWithZlib(input, header, stride, sink);
#endif
}

bool DecodeImageDataAgain(BufferedInput& input, const ImageDataStart& start, const ImageHeader& header,
                          std::size_t stride, UnfilteredRowSink& sink) {
  if (!input.Seek(start.offset)) return false;
  IdatStream stream(input, start.firstLength);
  DecodeImageData(stream, header, stride, sink);
  return true;
}

}  // namespace dotsmith::png
