// The one table that turns a fault of the PNG reader into the failure a
// user reads: its class name and its message, Dotsmith's as it always was,
// and for dotpack a sentence for people that says what to do.
#pragma once

#include <string_view>

#include "core/exceptions.h"
#include "png/stream/fault.h"

namespace dotsmith {

// The failure for a fault, with Dotsmith's complete message.
ReaderFailure FailureOf(const png::Fault& fault);

// The same class with the sentence for people, e.g. "damaged PNG file: a
// chunk's checksum (CRC) does not match its bytes; copy it again".
ReaderFailure PlainFailureOf(const png::Fault& fault);

// The decompressor's result code as the failure text names it, e.g. "data error (-3)".
std::string_view ZlibResultDescription(int result);

}  // namespace dotsmith
