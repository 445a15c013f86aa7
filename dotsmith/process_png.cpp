#include "dotsmith/process_png.h"

#include "core/array_name_rule.h"
#include "core/failures.h"
#include "core/file_names.h"
#include "dotsmith/image_file.h"
#include "dotsmith/text/block_writer.h"
#include "dotsmith/text/c_array_text.h"

namespace dotsmith {

void ProcessPNG(const platform::NativeString& path) {
  const png::BitImage image = ReadImageFile(path);

  const platform::NativeStringView delimiters = platform::PathDelimiters();
  const platform::NativeString extension = platform::FromAscii(".c");
  platform::NativeString outputPath = ReplaceExtension<platform::NativeChar>(path, extension, delimiters);
  const std::string declaredName = platform::ToFileText(ArrayName<platform::NativeChar>(path, delimiters));
  // Refused before the file is created: nothing is written, an existing file is kept.
  if (CanLeaveItsDeclaration(declaredName)) RaiseInOutError(3, outputPath);

  BlockWriter output(std::move(outputPath));
  output.Create();

  // A partial last byte of a row is written too, its unused low bits 0.
  const std::uint64_t rowValues = (std::uint64_t{image.Width()} + 7) / 8;
  output.Write(SizeLine(image.Width(), image.Height()));
  output.Write(DeclarationLine(declaredName, rowValues * image.Height()));

  const TextPieces rowBlocks{image.Height(), RowBlockCapacity(image.Stride()),
                             [&image](std::size_t y, std::span<char> room) {
                               return FormatRowBlock(image.Row(static_cast<std::uint32_t>(y)), room);
                             }};
  output.AppendPieces(rowBlocks);
  output.Write(kClosingLine);
  output.Close();
}

}  // namespace dotsmith
