/*
 * Gives a test a private directory that lasts as long as its object, and moves whole files between
 * disk and memory. Both file helpers use binary mode, so bytes pass unchanged on Windows too, and
 * both turn a failed stream into an exception.
 */
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "tests/support/run_program.h"

namespace testing_support {

namespace {

std::filesystem::path RandomTemporaryPath() {
  std::random_device random;
  return std::filesystem::temp_directory_path() /
         ("dotsmith-test-" + std::to_string(random()) + std::to_string(random()));
}

}  // namespace

ScratchDirectory::ScratchDirectory() : path_(RandomTemporaryPath()) {
  std::filesystem::create_directories(path_);
}

ScratchDirectory::~ScratchDirectory() {
  // With an error code to fill, remove_all reports a failure there; thrown out of a destructor it
  // would end the program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace testing_support
