// The page's entry: dotpack's own command line run on in-memory files.
//
//   place(inputs) -> text
//   convert(arguments) -> {status, stdout, stderr, files, inputsChanged}
//
// `place` puts the pictures of the conversions to come in the folder: each
// {name, bytes} (a file, read by dotpack's readers) or {name, width, height,
// frames: [{rgba, delayMs}]} (decoded by the browser); it returns the failure
// to show, or "". `arguments` are the command line's words after "dotpack".
// `stdout` holds the bytes written to standard output, `stderr` the messages,
// `files` every file written, [{name, bytes}], named as from the folder of
// the inputs; `inputsChanged` says that the run wrote over an input, which
// must be placed again.
#include <emscripten/bind.h>
#include <emscripten/val.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "dotpack/program.h"
#include "picture/picture_failure.h"
#include "web/captured_stream.h"
#include "web/decoded_pictures.h"
#include "web/remembered_rows.h"

namespace web {
namespace {

using emscripten::val;
namespace fs = std::filesystem;

// The inputs, placed once for many runs, and what each run writes beside them.
const fs::path kFolder = "/work";
// The captured streams, outside the folder whose files are the outputs.
const fs::path kStreams = "/streams";

std::vector<std::uint8_t> BytesOf(const val& array) {
  std::vector<std::uint8_t> bytes(array["length"].as<std::size_t>());
  val(emscripten::typed_memory_view(bytes.size(), bytes.data())).call<void>("set", array);
  return bytes;
}

val ArrayOf(const std::vector<std::uint8_t>& bytes) {
  return val::global("Uint8Array").new_(emscripten::typed_memory_view(bytes.size(), bytes.data()));
}

// An input's name as one file of the folder: no folders, nothing above it.
std::string FileNameOf(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    throw std::invalid_argument("an input needs a plain file name, not \"" + name + "\"");
  }
  return name;
}

DecodedRgba DecodedOf(const val& input) {
  DecodedRgba picture{input["width"].as<std::uint32_t>(), input["height"].as<std::uint32_t>(), {}};
  const val frames = input["frames"];
  const auto count = frames["length"].as<std::size_t>();
  for (std::size_t i = 0; i < count; ++i) {
    const val delay = frames[i]["delayMs"];
    picture.frames.push_back(
        {BytesOf(frames[i]["rgba"]), delay.isNumber() ? std::optional(delay.as<std::uint32_t>()) : std::nullopt});
  }
  return picture;
}

// The inputs as placed, each file's inode told apart from one a run put in its place.
struct PlacedInput {
  std::string name;
  ino_t inode = 0;
};

std::vector<PlacedInput>& Placed() {
  static std::vector<PlacedInput> placed;
  return placed;
}

ino_t InodeOf(const fs::path& file) {
  struct stat status {};
  return ::stat(file.c_str(), &status) == 0 ? status.st_ino : 0;
}

void Place(const val& input) {
  const std::string name = FileNameOf(input["name"].as<std::string>());
  // The file system takes the page's own array as the file: no copy of a
  // photograph's megabytes, which the reader copies out as it reads. A
  // picture the browser decoded has an empty file, so that dotpack finds it.
  const bool decoded = !input["frames"].isUndefined();
  val options = val::object();
  options.set("canOwn", true);
  val::module_property("FS").call<void>("writeFile", (kFolder / name).string(),
                                        decoded ? val::global("Uint8Array").new_(0) : input["bytes"], options);
  if (decoded) {
    try {
      BrowserPictures().Add(name, DecodedOf(input));
    } catch (const dotpack::PictureFailure& failure) {
      // Named as dotpack names a picture's fault.
      throw std::runtime_error(name + ": " + failure.what());
    }
  }
  Placed().push_back({name, InodeOf(kFolder / name)});
}

bool IsInput(const std::string& name) {
  return std::any_of(Placed().begin(), Placed().end(), [&](const PlacedInput& input) { return input.name == name; });
}

// Every file under the folder that is not an input.
val WrittenFiles() {
  val files = val::array();
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kFolder)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().lexically_relative(kFolder).generic_string();
    if (IsInput(name)) continue;
    val file = val::object();
    file.set("name", name);
    file.set("bytes", ArrayOf(ReadWholeFile(entry.path())));
    files.call<void>("push", file);
  }
  return files;
}

// What an earlier run wrote goes; the inputs stay.
void ClearOutputs() {
  std::vector<fs::path> written;
  for (const fs::directory_entry& entry : fs::directory_iterator(kFolder)) {
    if (!IsInput(entry.path().filename().string())) written.push_back(entry.path());
  }
  for (const fs::path& path : written) fs::remove_all(path);
}

bool InputsChanged() {
  return std::any_of(Placed().begin(), Placed().end(),
                     [](const PlacedInput& input) { return InodeOf(kFolder / input.name) != input.inode; });
}

void PlaceAll(const val& inputs) {
  // The file system keeps a folder that is the working one.
  if (::chdir("/") != 0) throw std::runtime_error("the page cannot leave its folder");
  fs::remove_all(kFolder);
  fs::create_directories(kFolder);
  fs::create_directories(kStreams);
  BrowserPictures().Clear();
  PageRows().Forget();
  Placed().clear();
  const auto count = inputs["length"].as<std::size_t>();
  for (std::size_t i = 0; i < count; ++i) Place(inputs[i]);
}

val Run(const val& arguments) {
  fs::create_directories(kFolder);
  fs::create_directories(kStreams);
  if (::chdir(kFolder.c_str()) != 0) throw std::runtime_error("the page cannot enter its folder");
  ClearOutputs();
  const std::vector<std::string> words = emscripten::vecFromJSArray<std::string>(arguments);
  CapturedStream output(STDOUT_FILENO, kStreams / "stdout");
  CapturedStream error(STDERR_FILENO, kStreams / "stderr");
  const int status = dotpack::RunDotpack(words);
  const std::vector<std::uint8_t> written = output.Finish();
  const std::vector<std::uint8_t> messages = error.Finish();

  val result = val::object();
  result.set("status", status);
  result.set("stdout", ArrayOf(written));
  result.set("stderr", std::string(messages.begin(), messages.end()));
  result.set("files", WrittenFiles());
  result.set("inputsChanged", InputsChanged());
  return result;
}

// A fault of the page's own work, as dotpack words one.
std::string Sentence(const std::exception& failure) {
  return std::string("dotpack: ") + failure.what() + "\n";
}

std::string PlaceInputs(const val& inputs) {
  try {
    PlaceAll(inputs);
    return "";
  } catch (const std::exception& failure) {
    Placed().clear();
    return Sentence(failure);
  }
}

val Convert(const val& arguments) {
  try {
    return Run(arguments);
  } catch (const std::exception& failure) {
    val result = val::object();
    result.set("status", 1);
    result.set("stdout", val::global("Uint8Array").new_(0));
    result.set("stderr", Sentence(failure));
    result.set("files", val::array());
    result.set("inputsChanged", true);
    return result;
  }
}

}  // namespace
}  // namespace web

EMSCRIPTEN_BINDINGS(dotpack_web) {
  emscripten::function("place", &web::PlaceInputs);
  emscripten::function("convert", &web::Convert);
}
