// Where a conversion's bytes go: a file that appears only when complete (or
// a device, pipe, socket or terminal, written as it is), or standard output.
#pragma once

#include <optional>
#include <string>

#include "dotpack/encoder.h"
#include "dotpack/run_outputs.h"
#include "platform/platform.h"

namespace dotpack {

// Written under a temporary name beside the file to replace and moved over
// it by Commit; dropped if Commit is never reached, also when a signal ends
// the process (see platform::OutputDestination). Failures raise EInOutError.
class ReplacingFile final : public ByteSink {
public:
  explicit ReplacingFile(platform::NativeString path);
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ReplacingFile(ReplacingFile&&) = delete;
  ReplacingFile& operator=(ReplacingFile&&) = delete;
  ~ReplacingFile() override = default;

  void Write(std::string_view bytes) override;
  void Commit();

private:
  void Flush();
  void Put(std::string_view bytes);

  platform::NativeString path_;
  std::optional<platform::OutputDestination> file_;
  std::string buffer_;
};

// Standard output, collected in large blocks. Failures raise EInOutError.
class StandardOutput final : public ByteSink {
public:
  StandardOutput() : stream_(platform::StandardStream::Which::Output) {}
  void Write(std::string_view bytes) override;
  void Flush();

private:
  platform::StandardStream stream_;
  std::string buffer_;
};

// The files one input writes: its output (or standard output) and its header,
// the header's text written first; both appear together on Commit.
class InputFiles {
public:
  InputFiles(const InputOutputs& outputs, const ArrayDescription& array, ByteSink& standardOutput);

  [[nodiscard]] ByteSink& Sink() noexcept { return output_ ? *output_ : standardOutput_; }
  void Commit();

private:
  ByteSink& standardOutput_;
  std::optional<ReplacingFile> output_;
  std::optional<ReplacingFile> header_;
};

}  // namespace dotpack
