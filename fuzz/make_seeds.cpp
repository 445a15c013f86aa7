// Writes the crafted corpus into the folder named on the command line, one
// file per image, as the fuzzer's seeds, and images large enough for the
// decoder's threads in few bytes, so that mutations reach them too.
#include <filesystem>
#include <iostream>

#include "tests/support/crafted_corpus.h"
#include "tests/support/png_builder.h"
#include "tests/support/run_program.h"

namespace {

// 1200 x 1200 truecolour, 4.3 MB of rows: mostly one colour, with a few
// lines and black squares, in IDAT chunks of 4096 bytes.
testing_support::Bytes LargeImage(bool interlaced) {
  auto image = testing_support::SampleImage::Filled(1200, 1200, 8, 2, 200);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      if (x % 300 < 40 && y % 300 < 40) {
        for (unsigned c = 0; c < 3; ++c) image.At(x, y, c) = 0;
      } else if ((x + y) % 151 == 0) {
        image.At(x, y, 1) = 17;
      }
    }
  }
  const auto rows = testing_support::Scanlines(image, interlaced, testing_support::CyclingFilters());
  testing_support::PngBuilder builder;
  builder.Header(image.width, image.height, 8, 2, interlaced ? 1 : 0)
      .ImageData(testing_support::Compress(rows, 9), 4096)
      .End();
  return builder.Data();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_seeds FOLDER\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  for (const auto& file : testing_support::CraftedCorpus())
    testing_support::WriteFile(folder / (file.name + ".png"), file.bytes);
  testing_support::WriteFile(folder / "large.png", LargeImage(false));
  testing_support::WriteFile(folder / "large-adam7.png", LargeImage(true));
  return 0;
}
