// The failure family. Every failure a conversion can meet is one of these;
// the driver prints its ClassName and Message and nothing below it catches one.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

#include "platform/platform.h"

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
  constexpr ClassNameLiteral(const char (&text)[N]) {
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

// A fault of the PNG reader as the user sees it: the class name and the
// message that reader_failures.cpp gives the fault.
class ReaderFailure final : public Exception {
public:
  ReaderFailure(std::string_view className, NativeString message)
      : Exception(std::move(message)), className_(className) {}
  [[nodiscard]] std::string_view ClassName() const noexcept override { return className_; }

private:
  std::string_view className_;  // a text of the table, which lives as long as the program
};

// An I/O failure of the text-file writer, carrying the code its message came from.
class EInOutError : public Exception {
public:
  EInOutError(NativeString message, platform::ErrorCode code) : Exception(std::move(message)), ErrorCode(code) {}
  [[nodiscard]] std::string_view ClassName() const noexcept override { return "EInOutError"; }

  platform::ErrorCode ErrorCode;
};

}  // namespace dotsmith
