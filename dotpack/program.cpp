#include "dotpack/program.h"

#include <memory>
#include <new>
#include <string>

#include "core/exceptions.h"
#include "core/failures.h"
#include "core/file_names.h"
#include "core/messages.h"
#include "dotpack/conversion.h"
#include "dotpack/encoder.h"
#include "dotpack/help_text.h"
#include "dotpack/identifier.h"
#include "dotpack/options.h"
#include "dotpack/output_files.h"
#include "dotpack/picture_error.h"
#include "dotpack/png_picture.h"
#include "dotpack/preview.h"
#include "dotpack/warnings.h"

#ifndef DOTPACK_VERSION
#error "DOTPACK_VERSION must be defined by the build"
#endif

namespace dotpack {
namespace {

using platform::NativeString;
using platform::NativeStringView;
using Settings = Options<platform::NativeChar>;

void WriteError(const NativeString& text) {
  (void)platform::StandardStream(platform::StandardStream::Which::Error).Write(platform::ToErrorConsoleText(text));
}

void WriteConsole(const NativeString& text) {
  platform::StandardStream output(platform::StandardStream::Which::Output);
  const platform::ErrorCode error = output.Write(platform::ToConsoleText(text));
  if (error != 0) dotsmith::RaiseInOutError(error, platform::FromAscii("-"));
}

// "dotpack: FILE: ClassName: message", the class and message as Dotsmith prints them.
void ReportFailure(const NativeString& input, std::string_view className, const NativeString& message) {
  NativeString line = platform::FromAscii("dotpack: ") + input + platform::FromAscii(": ");
  line += platform::FromAscii(className) + platform::FromAscii(": ") + message + platform::FromAscii("\n");
  WriteError(line);
}

// "dotpack: FILE: " and the text, a line of its own.
void Report(const NativeString& input, std::string_view text) {
  WriteError(platform::FromAscii("dotpack: ") + input + platform::FromAscii(": ") + platform::FromAscii(text) +
             platform::FromAscii("\n"));
}

NativeString Directory(const NativeString& path) {
  const NativeStringView name = dotsmith::ExtractFileName<platform::NativeChar>(path, platform::PathDelimiters());
  return path.substr(0, path.size() - name.size());
}

class Converter {
public:
  explicit Converter(const Settings& settings) : settings_(settings) {}

  void ConvertOne(const NativeString& input) {
    PngPicture picture(input);
    const Placement placement = Prepare(picture, settings_.geometry);
    const Size size = placement.Output();
    const NativeStringView delimiters = platform::PathDelimiters();
    ArrayDescription array;
    array.name = settings_.name ? *settings_.name
                                : IdentifierFromFileName<platform::NativeChar>(
                                      dotsmith::ArrayName<platform::NativeChar>(input, delimiters));
    array.width = size.width;
    array.height = size.height;
    array.layout = settings_.layout;
    array.bitOrder = settings_.bitOrder;
    array.storage = settings_.storage;
    if (settings_.header) array.header = array.name + ".h";

    std::unique_ptr<PreviewStage<platform::NativeChar>> preview;
    if (settings_.preview) {
      if (settings_.inputs.size() > 1) WriteConsole(input + platform::FromAscii(":\n"));
      preview = std::make_unique<PreviewStage<platform::NativeChar>>(
          size.width, [](const NativeString& line) { WriteConsole(line + platform::FromAscii("\n")); });
    }
    const Shape shape{settings_.layout, settings_.bitOrder};

    ByteSink* sink = &standardOutput_;
    std::unique_ptr<ReplacingFile> output;
    std::unique_ptr<ReplacingFile> header;
    if (!settings_.ToStandardOutput()) {
      const NativeString outputPath = settings_.output
                                          ? *settings_.output
                                          : dotsmith::ReplaceExtension<platform::NativeChar>(
                                                input, platform::FromAscii(ExtensionOf(settings_.format)), delimiters);
      output = std::make_unique<ReplacingFile>(outputPath);
      sink = output.get();
      if (settings_.header) {
        header = std::make_unique<ReplacingFile>(Directory(outputPath) + platform::FromAscii(array.header));
        header->Write(HeaderText(array));
      }
    }
    const auto encoder = MakeEncoder(settings_.format, array, *sink);
    const Outcome outcome =
        Convert(picture, placement, settings_.rule, settings_.geometry, shape, *encoder, preview.get());
    if (preview) preview->Finish();
    if (output) output->Commit();
    if (header) header->Commit();
    if (settings_.quiet) return;
    for (const std::string& warning : Warnings(outcome, settings_.rule, settings_.geometry)) {
      Report(input, "warning: " + warning);
    }
  }

  void Finish() { standardOutput_.Flush(); }

private:
  const Settings& settings_;
  StandardOutput standardOutput_;
};

int ConvertAll(const Settings& settings) {
  int status = 0;
  Converter converter(settings);
  for (const NativeString& input : settings.inputs) {
    try {
      converter.ConvertOne(input);
    } catch (const dotsmith::Exception& failure) {
      ReportFailure(input, failure.ClassName(), failure.Message());
      status = 1;
    } catch (const PictureError& failure) {
      Report(input, failure.what());
      status = 1;
    } catch (const std::bad_alloc&) {
      ReportFailure(input, "EOutOfMemory", platform::FromAscii(dotsmith::messages::kOutOfMemory));
      status = 1;
    }
  }
  try {
    converter.Finish();
  } catch (const dotsmith::Exception& failure) {
    ReportFailure(platform::FromAscii("-"), failure.ClassName(), failure.Message());
    status = 1;
  }
  return status;
}

}  // namespace

int RunDotpack(const std::vector<NativeString>& arguments) {
  const auto parsed = ParseCommandLine(arguments);
  if (const auto* error = std::get_if<UsageError>(&parsed)) {
    WriteError(platform::FromAscii("dotpack: " + error->message + "\nTry 'dotpack --help' for more information.\n"));
    return 2;
  }
  const auto& commandLine = std::get<ParsedCommandLine<platform::NativeChar>>(parsed);
  try {
    switch (commandLine.request) {
      case Request::Help:
        WriteConsole(platform::FromAscii(kHelp));
        return 0;
      case Request::Version:
        WriteConsole(platform::FromAscii("dotpack " DOTPACK_VERSION "\n"));
        return 0;
      case Request::Convert:
        break;
    }
  } catch (const dotsmith::Exception& failure) {
    ReportFailure(platform::FromAscii("-"), failure.ClassName(), failure.Message());
    return 1;
  }
  return ConvertAll(commandLine.options);
}

}  // namespace dotpack
