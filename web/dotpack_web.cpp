// The page's entry: dotpack's own command line run on in-memory files.
//
//   convert(arguments, inputs) -> {status, stdout, stderr, files}
//
// `arguments` are the command line's words after "dotpack"; `inputs` are the
// pictures they name, each {name, bytes} (a file, read by dotpack's readers)
// or {name, width, height, rgba} (decoded by the browser). `stdout` holds the
// bytes written to standard output, `stderr` the messages, and `files` every
// file written, [{name, bytes}], named as from the folder of the inputs.
#include <emscripten/bind.h>
#include <emscripten/val.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "dotpack/program.h"
#include "web/captured_stream.h"
#include "web/decoded_pictures.h"
#include "web/remembered_rows.h"

namespace web {
namespace {

using emscripten::val;
namespace fs = std::filesystem;

// The inputs and what dotpack writes beside them, made anew for each run.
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

void Place(const val& input, std::vector<std::string>& names) {
  const std::string name = FileNameOf(input["name"].as<std::string>());
  names.push_back(name);
  if (!input["rgba"].isUndefined()) {
    BrowserPictures().Add(
        name, {input["width"].as<std::uint32_t>(), input["height"].as<std::uint32_t>(), BytesOf(input["rgba"])});
    return;
  }
  std::vector<std::uint8_t> bytes = BytesOf(input["bytes"]);
  std::ofstream file(kFolder / name, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("the page cannot hold " + name + " in memory");
  PageRows().SetFile(name, std::move(bytes));
}

// Every file under the folder that is not an input.
val WrittenFiles(const std::vector<std::string>& inputs) {
  val files = val::array();
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kFolder)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().lexically_relative(kFolder).generic_string();
    if (std::find(inputs.begin(), inputs.end(), name) != inputs.end()) continue;
    val file = val::object();
    file.set("name", name);
    file.set("bytes", ArrayOf(ReadWholeFile(entry.path())));
    files.call<void>("push", file);
  }
  return files;
}

val Run(const val& arguments, const val& inputs) {
  // The file system keeps a folder that is the working one.
  if (::chdir("/") != 0) throw std::runtime_error("the page cannot leave its folder");
  fs::remove_all(kFolder);
  fs::create_directories(kFolder);
  fs::create_directories(kStreams);
  if (::chdir(kFolder.c_str()) != 0) throw std::runtime_error("the page cannot enter its folder");
  BrowserPictures().Clear();
  std::vector<std::string> names;
  const auto count = inputs["length"].as<std::size_t>();
  for (std::size_t i = 0; i < count; ++i) Place(inputs[i], names);

  const std::vector<std::string> words = emscripten::vecFromJSArray<std::string>(arguments);
  CapturedStream output(STDOUT_FILENO, kStreams / "stdout");
  CapturedStream error(STDERR_FILENO, kStreams / "stderr");
  const int status = dotpack::RunDotpack(words);
  const std::vector<std::uint8_t> written = output.Finish();
  const std::vector<std::uint8_t> messages = error.Finish();
  BrowserPictures().Clear();

  val result = val::object();
  result.set("status", status);
  result.set("stdout", ArrayOf(written));
  result.set("stderr", std::string(messages.begin(), messages.end()));
  result.set("files", WrittenFiles(names));
  return result;
}

// A fault of the page's own work, reported as dotpack reports one.
val Convert(const val& arguments, const val& inputs) {
  try {
    return Run(arguments, inputs);
  } catch (const std::exception& failure) {
    val result = val::object();
    result.set("status", 1);
    result.set("stdout", val::global("Uint8Array").new_(0));
    result.set("stderr", std::string("dotpack: ") + failure.what() + "\n");
    result.set("files", val::array());
    return result;
  }
}

}  // namespace
}  // namespace web

EMSCRIPTEN_BINDINGS(dotpack_web) {
  emscripten::function("convert", &web::Convert);
}
