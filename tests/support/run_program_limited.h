// POSIX only: runs a built program under resource limits and reports what
// it used, for the tests of hostile input.
#pragma once

#include <cstdint>

#include "run_program.h"

namespace testing_support {

struct ResourceLimits {
  std::uint64_t addressSpaceBytes = 0;  // RLIMIT_AS of the child; 0 = inherited
};

struct LimitedResult {
  ProgramResult program;
  std::uint64_t peakResidentBytes = 0;  // the child's maximum resident set
};

LimitedResult RunProgramLimited(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                const std::filesystem::path& directory, const ResourceLimits& limits);

}  // namespace testing_support
