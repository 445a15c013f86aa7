#include "dotpack/run_outputs.h"

#include <algorithm>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_names.h"
#include "dotpack/encoder.h"
#include "dotpack/identifier.h"
#include "dotpack/input_source.h"
#include "dotpack/paths.h"

namespace dotpack {
namespace {

using platform::FromAscii;
using platform::NativeString;
using platform::NativeStringView;

// Standard input has no name to give the array or the output file.
constexpr std::string_view kStandardInputArray = "image";

// One thing an input writes: a file or an array of the one stream.
struct Product {
  const NativeString* input;
  NativeString shown;  // as the message names it
};

NativeString ClashMessage(const Product& first, const Product& second) {
  if (first.input == second.input) {
    return FromAscii("dotpack: ") + *first.input + FromAscii(": its output and its header would both be ") +
           first.shown + FromAscii("; give the output another name with -o\n");
  }
  return FromAscii("dotpack: ") + *first.input + FromAscii(" and ") + *second.input + FromAscii(": both would write ") +
         first.shown + FromAscii("; give them different names or convert them in two runs\n");
}

// The arrays an output of the C formats defines: LVGL's descriptor names its data NAME_map.
std::vector<std::string> ArraysDefined(const Settings& settings, const std::string& name) {
  if (settings.format == Format::C && DescriptorOf(Describe(settings, name, 0, 0)) != Descriptor::None) {
    return {name, name + "_map"};
  }
  return {name};
}

}  // namespace

InputOutputs OutputsOf(const Settings& settings, const NativeString& input) {
  const NativeStringView delimiters = platform::PathDelimiters();
  InputOutputs outputs;
  const bool fromStandardInput = IsStandardInput(input);
  outputs.arrayName =
      settings.name ? *settings.name
      : fromStandardInput
          ? std::string(kStandardInputArray)
          : IdentifierFromFileName<platform::NativeChar>(dotsmith::ArrayName<platform::NativeChar>(input, delimiters));
  // Standard input goes to standard output unless -o names a file or a folder.
  if (settings.ToStandardOutput() || (fromStandardInput && !settings.output)) return outputs;
  const NativeString extension = FromAscii(ExtensionOf(settings.format));
  if (!settings.output) {
    outputs.file = dotsmith::ReplaceExtension<platform::NativeChar>(input, extension, delimiters);
  } else if (settings.outputIsFolder) {
    // In the folder, standard input's file is named after its array.
    const NativeString name = fromStandardInput ? FromAscii(kStandardInputArray) + extension
                                                : dotsmith::ReplaceExtension<platform::NativeChar>(
                                                      NameOf(input), extension, FolderDelimiters());
    outputs.file = InFolder(*settings.output, name);
  } else {
    outputs.file = *settings.output;
  }
  if (settings.header) outputs.header = FolderOf(*outputs.file) + FromAscii(outputs.arrayName + ".h");
  return outputs;
}

std::optional<std::string> StandardInputConflict(const Settings& settings) {
  const bool readsStandardInput = std::any_of(settings.inputs.begin(), settings.inputs.end(), IsStandardInput);
  if (!readsStandardInput || settings.output) return std::nullopt;
  if (settings.header) return "--header needs an output file for standard input; name one with -o FILE";
  if (settings.preview) {
    return "--preview and the array from standard input would both use standard output; name a file with -o FILE";
  }
  return std::nullopt;
}

std::optional<NativeString> FindClash(const Settings& settings) {
  // Raw bytes and PBM images follow one another in a stream without names.
  const bool namedInStream =
      settings.ToStandardOutput() && (settings.format == Format::C || settings.format == Format::Xbm);
  std::map<NativeString, Product> seen;  // by what tells one file or array from another
  // A frame table is one output, named as the first input's would be.
  const std::span<const NativeString> writers =
      settings.frames ? std::span(settings.inputs).first(1) : std::span(settings.inputs);
  for (const NativeString& input : writers) {
    const InputOutputs outputs = OutputsOf(settings, input);
    std::vector<std::pair<NativeString, Product>> products;
    if (namedInStream) {
      for (const std::string& array : ArraysDefined(settings, outputs.arrayName)) {
        const NativeString name = FromAscii(array);
        products.push_back({name, {&input, FromAscii("an array named ") + name + FromAscii(" to standard output")}});
      }
    }
    for (const auto& file : {outputs.file, outputs.header}) {
      if (file) products.push_back({platform::OutputIdentity(*file), {&input, *file}});
    }
    for (auto& [identity, product] : products) {
      const auto [earlier, added] = seen.emplace(identity, product);
      if (!added) return ClashMessage(earlier->second, product);
    }
  }
  return std::nullopt;
}

}  // namespace dotpack
