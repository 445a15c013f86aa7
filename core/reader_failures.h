// The one table that turns a fault of the PNG reader into the failure a
// user reads: its class name and its message.
#pragma once

#include <string_view>

#include "core/exceptions.h"
#include "png/stream/fault.h"

namespace dotsmith {

// The failure for a fault, with its complete message.
ReaderFailure FailureOf(const png::Fault& fault);

// The decompressor's result code as the failure text names it, e.g. "data error (-3)".
std::string_view ZlibResultDescription(int result);

}  // namespace dotsmith
