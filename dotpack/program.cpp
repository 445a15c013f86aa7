/*
 * Parses the command line, answers help and version requests, and otherwise converts the inputs
 * and returns the exit status. Clashing outputs and conflicts over standard input are looked for
 * before any conversion starts, so they end the run with no output opened. Normally one Converter
 * serves all inputs in turn, and a failed input is reported while the others go on. With --frames
 * the inputs build one table instead, and the first failure ends the run before the table is
 * written.
 */
#include "dotpack/program.h"

#include <memory>
#include <optional>
#include <new>
#include <string>

#include "core/exceptions.h"
#include "core/reader_failures.h"
#include "dotpack/conversion.h"
#include "dotpack/encoder.h"
#include "dotpack/file_failures.h"
#include "dotpack/frame_run.h"
#include "dotpack/help_text.h"
#include "dotpack/identifier.h"
#include "dotpack/open_picture.h"
#include "dotpack/options.h"
#include "dotpack/output_files.h"
#include "dotpack/paths.h"
#include "dotpack/preview.h"
#include "dotpack/run_outputs.h"
#include "dotpack/targets.h"
#include "dotpack/warnings.h"
#include "picture/picture_failure.h"

#ifndef DOTPACK_VERSION
#error "DOTPACK_VERSION must be defined by the build"
#endif

namespace dotpack {
namespace {

using platform::NativeString;
// A picture larger than the format chosen can describe.
using EImageTooLarge = dotsmith::NamedException<"EImageTooLarge">;

// The result is dropped, as a failure of standard error leaves nowhere to report it.
void WriteError(const NativeString& text) {
  (void)platform::StandardStream(platform::StandardStream::Which::Error).Write(platform::ToErrorConsoleText(text));
}

// Writes past the buffer of StandardOutput and raises on failure, so a preview line that cannot be
// written fails its input before the files are committed.
void WriteConsole(const NativeString& text) {
  platform::StandardStream output(platform::StandardStream::Which::Output);
  const platform::ErrorCode error = output.Write(platform::ToConsoleText(text));
  if (error != 0) RaiseWriteFailure(platform::FromAscii("-"), error);
}

// "dotpack: FILE: what is wrong; what to do (EClassName)": the file first, as
// GNU programs name it, and the class last, for a script that looks for it.
void ReportFailure(const NativeString& input, std::string_view className, const NativeString& message) {
  WriteError(platform::FromAscii("dotpack: ") + input + platform::FromAscii(": ") + message +
             platform::FromAscii(" (") + platform::FromAscii(className) + platform::FromAscii(")\n"));
}

// A failure of no one image: of standard output at the end, or of the help.
void ReportRunFailure(const dotsmith::Exception& failure) {
  WriteError(platform::FromAscii("dotpack: ") + failure.Message() + platform::FromAscii(" (") +
             platform::FromAscii(failure.ClassName()) + platform::FromAscii(")\n"));
}

// A fault of memory, worded as the reader's own.
void ReportOutOfMemory(const NativeString& input) {
  const dotsmith::ReaderFailure failure = dotsmith::PlainFailureOf({dotsmith::png::FaultKind::OutOfMemory});
  ReportFailure(input, failure.ClassName(), failure.Message());
}

// "dotpack: FILE: " and the text, a line of its own.
void Report(const NativeString& input, std::string_view text) {
  WriteError(platform::FromAscii("dotpack: ") + input + platform::FromAscii(": ") + platform::FromAscii(text) +
             platform::FromAscii("\n"));
}

// Holds what the inputs share: the settings, kept by reference and so needed for as long as the
// converter lives, and one buffer for standard output. Finish must follow the last ConvertOne, or
// bytes short of a full block stay unwritten.
class Converter {
public:
  explicit Converter(const Settings& settings) : settings_(settings) {}

  void ConvertOne(const NativeString& input) {
    const std::unique_ptr<PictureSource> opened = OpenPicture(input);
    PictureSource& picture = *opened;
    const Placement placement = Prepare(picture, settings_.geometry);
    // The size after turning and fitting, not the picture's own: a 30 x 20 picture turned by a
    // quarter, with no --size, is described as 20 x 30.
    const Size size = placement.Output();
    const InputOutputs outputs = OutputsOf(settings_, input);
    ArrayDescription array = Describe(settings_, outputs.arrayName, size.width, size.height);
    if (!outputs.header) array.header.clear();
    // Checked before InputFiles is made, so a picture too large for the format opens no output
    // file and leaves an existing one alone.
    if (const auto problem = TooLargeFor(DescriptorOf(array), array.width, array.height)) {
      throw EImageTooLarge(platform::FromAscii(*problem));
    }

    std::unique_ptr<PreviewStage<platform::NativeChar>> preview;
    if (settings_.preview) {
      if (settings_.inputs.size() > 1) WriteConsole(input + platform::FromAscii(":\n"));
      preview = std::make_unique<PreviewStage<platform::NativeChar>>(
          size.width, [](const NativeString& line) { WriteConsole(line + platform::FromAscii("\n")); });
    }
    const Shape shape{settings_.layout, settings_.bitOrder};

    // Opens the destinations and writes the header's text at once. If a later step raises, this
    // object is destroyed without Commit and the temporary files are dropped.
    InputFiles files(outputs, array, standardOutput_);
    const auto encoder = MakeEncoder(settings_.format, array, files.Sink());
    const Outcome outcome =
        Convert(picture, placement, settings_.rule, settings_.geometry, shape, *encoder, preview.get());
    // Two rows make one line, so after 5 rows two lines are drawn and the fifth row is still held.
    // It is drawn before Commit, so a failure here also leaves the files unreplaced.
    if (preview) preview->Finish();
    files.Commit();
    // Quiet silences warnings only; failures are raised and reported by the caller.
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

// Runs `work` for `input`, reporting its failure; whether it succeeded.
template <class Work>
bool Reported(const NativeString& input, Work&& work) {
  // A PictureFailure is reported without a class name, the other two kinds with one. Any other
  // exception passes through to the caller.
  try {
    work();
    return true;
  } catch (const dotsmith::Exception& failure) {
    ReportFailure(input, failure.ClassName(), failure.Message());
  } catch (const PictureFailure& failure) {
    Report(input, failure.what());
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory(input);
  }
  return false;
}

// --frames: one table of every input's frames, or nothing when one fails.
int ConvertFrames(const Settings& settings) {
  FrameTableRun table(settings, [](const NativeString& line) { WriteConsole(line + platform::FromAscii("\n")); });
  for (const NativeString& input : settings.inputs) {
    const bool added = Reported(input, [&] {
      for (const std::string& warning : table.Add(input)) {
        if (!settings.quiet) Report(input, "warning: " + warning);
      }
    });
    // Stops at the first failed input, while nothing of the table has been written.
    if (!added) return 1;
  }
  StandardOutput standardOutput;
  // The table belongs to all inputs, but a failure to write it is reported under the first one's
  // name; front() needs at least one input.
  const bool written = Reported(settings.inputs.front(), [&] {
    table.Write(standardOutput);
    // Flushed inside the reported work, so that a failure to write the last block also gives
    // status 1.
    standardOutput.Flush();
  });
  return written ? 0 : 1;
}

int ConvertAll(const Settings& settings) {
  if (settings.frames) return ConvertFrames(settings);
  int status = 0;
  Converter converter(settings);
  for (const NativeString& input : settings.inputs) {
    // One failure settles the status but not the run: if the second of three inputs fails, the
    // third is still converted and the status stays 1.
    if (!Reported(input, [&] { converter.ConvertOne(input); })) status = 1;
  }
  try {
    // The last bytes may come from several inputs, so a failure here is reported without naming
    // one.
    converter.Finish();
  } catch (const dotsmith::Exception& failure) {
    ReportRunFailure(failure);
    status = 1;
  }
  return status;
}

int UsageFailure(const std::string& message) {
  WriteError(platform::FromAscii("dotpack: " + message + "\nTry 'dotpack --help' for more information.\n"));
  return 2;
}

}  // namespace

int RunDotpack(const std::vector<NativeString>& arguments) {
  // What differs between systems reaches the parser through these values and the folder test.
  SystemHabits<platform::NativeChar> habits;
  habits.folderDelimiters = FolderDelimiters();
  habits.slashQuestionMarkAsksForHelp = platform::kSlashQuestionMarkAsksForHelp;
  habits.isFolder = [](const NativeString& path) { return platform::KindOfPath(path) == platform::PathKind::Folder; };
  const auto parsed = ParseCommandLine(arguments, habits);
  if (const auto* error = std::get_if<UsageError>(&parsed)) return UsageFailure(error->message);
  const auto& commandLine = std::get<ParsedCommandLine<platform::NativeChar>>(parsed);
  // Help and version text can fail to be written too, which gives 1 rather than the 2 of a usage
  // error.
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
    ReportRunFailure(failure);
    return 1;
  }
  if (const auto clash = FindClash(commandLine.options)) {
    // Written as it stands, without the hint about --help that UsageFailure adds, though the
    // status is the same.
    WriteError(*clash);
    return 2;
  }
  if (const auto conflict = StandardInputConflict(commandLine.options)) return UsageFailure(*conflict);
  return ConvertAll(commandLine.options);
}

}  // namespace dotpack
