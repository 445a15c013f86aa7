// Writes dotpack's bash completion script to the file named by its one
// argument; run by the build.
#include <fstream>
#include <iostream>

#include "dotpack/completion_script.h"
#include "dotpack/options.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: write_completion FILE\n";
    return 2;
  }
  std::ofstream file(argv[1], std::ios::binary);
  file << dotpack::BashCompletionScript(dotpack::CommandLineWords());
  file.close();
  if (!file) {
    std::cerr << "write_completion: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
