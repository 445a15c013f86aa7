// What the reader reports when it stops: the kind of fault it met, and for a
// decompression failure zlib's result code. The words a user reads for each
// are chosen by the program that uses the reader.
#pragma once

namespace dotsmith::png {

enum class FaultKind {
  InvalidFileHeader,      // shorter than the signature, or not beginning with it
  UnexpectedEnd,          // the file ends where a chunk's length should begin
  IhdrNotFirst,           // the first chunk is not IHDR
  UnknownCriticalChunk,   // a critical chunk of a type the reader does not handle
  InvalidCrc,             // a check value that does not match, or a file ending inside a chunk
  InvalidIhdr,            // IHDR too short, or a colour type and depth not decoded
  SizeExceeds,            // a side above 65535
  UnknownCompression,     // a compression method other than 0
  UnknownInterlace,       // an interlace method other than 0 and 1
  PixelStoreOutOfMemory,  // the store for the decoded pixels cannot be had
  InvalidPalette,         // a PLTE or tRNS chunk of an impossible length
  ZlibError,              // zlib reported a failure; its result is in `code`
  MissingMultipleIdat,    // the image data ran out before the last row
  NoImageData,            // IEND reached without any IDAT chunk
  OutOfMemory,            // memory for a chunk or for zlib's state cannot be had
};

struct Fault {
  FaultKind kind;
  int code = 0;  // zlib's result for ZlibError, else 0
};

[[noreturn]] inline void Fail(FaultKind kind, int code = 0) {
  throw Fault{kind, code};
}

}  // namespace dotsmith::png
