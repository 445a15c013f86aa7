// Writes the crafted corpus into the folder named on the command line, one
// file per image, as the fuzzer's seeds.
#include <filesystem>
#include <iostream>

#include "crafted_corpus.h"
#include "run_program.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_seeds FOLDER\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  for (const auto& file : testing_support::CraftedCorpus())
    testing_support::WriteFile(folder / (file.name + ".png"), file.bytes);
  return 0;
}
