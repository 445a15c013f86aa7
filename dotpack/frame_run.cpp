/*
 * Converts frames one at a time into byte vectors held in memory, then writes them all as one
 * table. Each Add appends to the same table, so frames stand in the order of the calls, and Write
 * comes after the last of them. The first frame fixes the size for the whole run, across inputs.
 * Delays survive only if every frame brought one.
 */
#include "dotpack/frame_run.h"

#include <algorithm>
#include <memory>

#include "dotpack/conversion.h"
#include "dotpack/open_picture.h"
#include "dotpack/output_files.h"
#include "dotpack/preview.h"
#include "dotpack/warnings.h"
#include "picture/picture_failure.h"

namespace dotpack {
namespace {

// The layout's bytes of one frame, kept.
class FrameBytes final : public Encoder {
public:
  // Begin and End add nothing: the text around the values is written once for the whole table, by
  // WriteFrameTable.
  void Begin() override {}
  void Chunk(std::span<const std::uint8_t> bytes) override { kept.insert(kept.end(), bytes.begin(), bytes.end()); }
  void End() override {}
  std::vector<std::uint8_t> kept;
};

std::string SizeText(Size size) {
  return std::to_string(size.width) + " x " + std::to_string(size.height);
}

}  // namespace

// The settings are held by reference and must outlive this object.
FrameTableRun::FrameTableRun(const Settings& settings, LineWriter writeLine)
    : settings_(settings), writeLine_(std::move(writeLine)) {}

std::vector<std::string> FrameTableRun::Add(const platform::NativeString& input) {
  const std::unique_ptr<FrameSequence> frames = OpenFrames(input);
  const Shape shape{settings_.layout, settings_.bitOrder};
  std::vector<std::string> warnings;
  while (PictureSource* picture = frames->Next()) {
    const Placement placement = Prepare(*picture, settings_.geometry);
    const Size size = placement.Output();
    // Set once per run, not per input, so a later file is measured against the first one's frame.
    if (!size_) size_ = size;
    if (size != *size_) {
      throw PictureFailure("this picture is " + SizeText(size) + " pixels, the table's first frame " +
                           SizeText(*size_) +
                           ": the frames of a table share one size; give --size=WxH to fit every frame to it");
    }
    std::unique_ptr<PreviewStage<platform::NativeChar>> preview;
    if (settings_.preview) {
      // The frame is not stored yet, so the count is its index from 0, running on across inputs.
      writeLine_(platform::FromAscii("frame " + std::to_string(table_.frames.size()) + ":"));
      preview = std::make_unique<PreviewStage<platform::NativeChar>>(size.width, writeLine_);
    }
    FrameBytes bytes;
    const Outcome outcome =
        Convert(*picture, placement, settings_.rule, settings_.geometry, shape, bytes, preview.get());
    if (preview) preview->Finish();
    table_.frames.push_back(std::move(bytes.kept));
    const std::optional<std::uint32_t> delay = frames->DelayMs();
    if (delay) table_.delaysMs.push_back(*delay);
    // One frame without a delay settles it for the run. With delays 100, none, 50 the list holds
    // two values for three frames and would no longer match them by index.
    everyDelay_ = everyDelay_ && delay.has_value();
    for (std::string& warning : Warnings(outcome, settings_.rule, settings_.geometry)) {
      // Repeats are dropped within this call; another input can return the same warning again.
      if (std::find(warnings.begin(), warnings.end(), warning) == warnings.end()) warnings.push_back(warning);
    }
  }
  return warnings;
}

void FrameTableRun::Write(ByteSink& standardOutput) {
  const platform::NativeString& first = settings_.inputs.front();
  const InputOutputs outputs = OutputsOf(settings_, first);
  const Size size = size_.value_or(Size{});
  ArrayDescription& array = table_.array;
  array = Describe(settings_, outputs.arrayName, size.width, size.height);
  // Describe names a header whenever the options ask for one; without a header output the name
  // must go, or the C text would include that file instead of defining the size macros itself.
  if (!outputs.header) array.header.clear();
  array.frames = static_cast<std::uint32_t>(table_.frames.size());
  array.delays = everyDelay_ && !table_.delaysMs.empty();
  if (!array.delays) table_.delaysMs.clear();
  // Checked before the output object exists, so a table too large for its descriptor fails before
  // any writing.
  if (const auto problem = TooLargeFor(DescriptorOf(array), array.width, array.height)) {
    throw PictureFailure(*problem);
  }
  InputFiles files(outputs, array, standardOutput);
  WriteFrameTable(settings_.format, table_, files.Sink());
  // Reached only when the whole table was written without an exception.
  files.Commit();
}

}  // namespace dotpack
