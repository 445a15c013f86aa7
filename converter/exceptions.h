// The failure family. Every failure a conversion can meet is one of these;
// the driver prints its ClassName and Message and nothing below it catches one.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

#include "platform.h"

namespace dotsmith {

using platform::NativeString;

class Exception {
public:
  explicit Exception(NativeString message) : message_(std::move(message)) {}
  virtual ~Exception() = default;
  Exception(const Exception&) = default;
  Exception& operator=(const Exception&) = default;
  Exception(Exception&&) = default;
  Exception& operator=(Exception&&) = default;

  [[nodiscard]] virtual std::string_view ClassName() const noexcept { return "Exception"; }
  [[nodiscard]] const NativeString& Message() const noexcept { return message_; }

private:
  NativeString message_;
};

// A class name usable as a template argument.
template <std::size_t N>
struct ClassNameLiteral {
  constexpr ClassNameLiteral(const char (&text)[N]) {  // NOLINT(google-explicit-constructor)
    for (std::size_t i = 0; i < N; ++i) value[i] = text[i];
  }
  char value[N]{};
};

// One failure class: its own name, derived from Base.
template <ClassNameLiteral Name, class Base = Exception>
class NamedException : public Base {
public:
  using Base::Base;
  [[nodiscard]] std::string_view ClassName() const noexcept override { return Name.value; }
};

using EStreamError = NamedException<"EStreamError">;
using EFileStreamError = NamedException<"EFileStreamError", EStreamError>;
using EFOpenError = NamedException<"EFOpenError", EFileStreamError>;
using EHeapException = NamedException<"EHeapException">;
using EOutOfMemory = NamedException<"EOutOfMemory", EHeapException>;

using EPNGInvalidFileHeader = NamedException<"EPNGInvalidFileHeader">;
using EPngUnexpectedEnd = NamedException<"EPngUnexpectedEnd">;
using EPNGIHDRNotFirst = NamedException<"EPNGIHDRNotFirst">;
using EPNGUnknownCriticalChunk = NamedException<"EPNGUnknownCriticalChunk">;
using EPngInvalidCRC = NamedException<"EPngInvalidCRC">;
using EPngInvalidIHDR = NamedException<"EPngInvalidIHDR">;
using EPNGSizeExceeds = NamedException<"EPNGSizeExceeds">;
using EPNGUnknownCompression = NamedException<"EPNGUnknownCompression">;
using EPNGUnknownInterlace = NamedException<"EPNGUnknownInterlace">;
using EPNGOutMemory = NamedException<"EPNGOutMemory">;
using EPNGInvalidPalette = NamedException<"EPNGInvalidPalette">;
using EPNGZLIBError = NamedException<"EPNGZLIBError">;
using EPNGMissingMultipleIDAT = NamedException<"EPNGMissingMultipleIDAT">;
using EPNGNoImageData = NamedException<"EPNGNoImageData">;

// An I/O failure of the text-file writer, carrying the code its message came from.
class EInOutError : public Exception {
public:
  EInOutError(NativeString message, platform::ErrorCode code) : Exception(std::move(message)), ErrorCode(code) {}
  [[nodiscard]] std::string_view ClassName() const noexcept override { return "EInOutError"; }

  platform::ErrorCode ErrorCode;
};

}  // namespace dotsmith
