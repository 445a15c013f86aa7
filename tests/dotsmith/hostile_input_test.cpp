// The converter on hostile files, as a user runs it: a damaged file ends in
// one failure line and no output file; big declared sizes meet the memory
// limits the system sets and never make the process touch what it need not.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <regex>
#include <string_view>

#include "tests/support/black_image.h"
#include "tests/support/crafted_corpus.h"
#include "tests/support/failure_classes.h"
#include "tests/support/png_builder.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Bytes;
using testing_support::PngBuilder;

const fs::path kProgram = DOTSMITH_PROGRAM;

#if defined(__has_feature)
#define SANITIZER_FEATURE(name) __has_feature(name)
#else
#define SANITIZER_FEATURE(name) 0
#endif
#if defined(__SANITIZE_ADDRESS__) || SANITIZER_FEATURE(address_sanitizer)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif
#if defined(__SANITIZE_THREAD__) || SANITIZER_FEATURE(thread_sanitizer)
constexpr bool kUnderThreadSanitizer = true;
#else
constexpr bool kUnderThreadSanitizer = false;
#endif
#undef SANITIZER_FEATURE

// Both sanitizers reserve terabytes of shadow address space up front.
constexpr std::string_view kShadowingSanitizer = kUnderAddressSanitizer  ? "AddressSanitizer"
                                                 : kUnderThreadSanitizer ? "ThreadSanitizer"
                                                                         : "";

class HostileInput : public ::testing::Test {
protected:
  // `addressSpace` limits the program's address space; 0 leaves it as it is.
  testing_support::ProgramResult Convert(const Bytes& png, rlim_t addressSpace = 0) {
    testing_support::WriteFile(scratch_.Path() / "in.png", png);
    return testing_support::RunProgram(kProgram, {"in.png"}, scratch_.Path(), [addressSpace] {
      const rlimit limit{addressSpace, addressSpace};
      if (addressSpace != 0 && ::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(125);
    });
  }
  // Exit status 0, nothing on the error stream, no output file, and exactly
  // one line naming a listed failure; answers the failure's class.
  std::string ExpectOneFailureLine(const testing_support::ProgramResult& result) {
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(fs::exists(scratch_.Path() / "in.c"));
    std::smatch line;
    if (!std::regex_match(result.out, line, std::regex("([A-Za-z]+): [^\r\n]*\r\n"))) {
      ADD_FAILURE() << "not one failure line: " << result.out;
      return {};
    }
    EXPECT_TRUE(testing_support::IsListedFailure(line[1].str())) << result.out;
    return line[1].str();
  }

  testing_support::ScratchDirectory scratch_;
};

Bytes SmallValidFile() {
  for (auto& file : testing_support::CraftedCorpus()) {
    if (file.name.starts_with("ct3_d4_gamma20000_trns_")) return std::move(file.bytes);
  }
  throw std::logic_error("crafted corpus lacks the chosen file");
}

Bytes Flipped(Bytes file, std::size_t byte) {
  file.at(byte) = static_cast<std::uint8_t>(file.at(byte) ^ 0x10U);
  return file;
}

Bytes Truncated(const Bytes& file, std::size_t length) {
  return {file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length)};
}

// 1 x 1 grey header, then a chunk of `type` whose declared length is near
// 4 GiB but of which the file holds only a few bytes.
Bytes HugeChunkFile(std::uint32_t width, std::uint32_t height, std::string_view type, const Bytes& present) {
  PngBuilder builder;
  builder.Header(width, height, 1, 0).Raw(testing_support::BigEndian32(0xFFFFFFF0U));
  builder.Raw(Bytes(type.begin(), type.end())).Raw(present);
  return builder.Data();
}

TEST_F(HostileInput, DamagedFilesGiveOneFailureLineAndNoOutput) {
  const Bytes valid = SmallValidFile();
  const std::vector<std::pair<std::string, Bytes>> cases{
      {"cut in the signature", Truncated(valid, 5)},
      {"cut in the header", Truncated(valid, 20)},
      {"cut in the image data", Truncated(valid, valid.size() - 20)},
      {"cut before the last check value", Truncated(valid, valid.size() - 1)},
      {"flipped header byte", Flipped(valid, 18)},
      {"flipped last byte", Flipped(valid, valid.size() - 1)},
      {"declared 4 GiB text chunk", HugeChunkFile(1, 1, "tEXt", {1, 2, 3})},
  };
  for (const auto& [name, file] : cases) {
    SCOPED_TRACE(name);
    ExpectOneFailureLine(Convert(file));
  }
}

TEST_F(HostileInput, HugeImageUnderAnAddressSpaceLimitReportsOutOfMemory) {
  if (!kShadowingSanitizer.empty()) GTEST_SKIP() << "address-space limits do not apply under " << kShadowingSanitizer;
  const auto result = Convert(testing_support::AllBlackImage(65535, 65535), rlim_t{256} << 20);
  const std::string failure = ExpectOneFailureLine(result);
  EXPECT_TRUE(failure == "EPNGOutMemory" || failure == "EOutOfMemory") << failure;
}

// A chunk declaring more than the address-space limit leaves room for cannot
// be obtained, although the file holds only a few bytes of it.
TEST_F(HostileInput, ChunkLongerThanTheAddressSpaceLimitAllowsReportsOutOfMemory) {
  if (!kShadowingSanitizer.empty()) GTEST_SKIP() << "address-space limits do not apply under " << kShadowingSanitizer;
  PngBuilder builder;
  builder.Header(1, 1, 1, 0).Raw(testing_support::BigEndian32(std::uint32_t{1} << 30));
  builder.Raw({'t', 'E', 'X', 't', 1, 2, 3});
  EXPECT_EQ(ExpectOneFailureLine(Convert(builder.Data(), rlim_t{256} << 20)), "EOutOfMemory");
  // Without the limit the same file ends inside the chunk's data.
  EXPECT_EQ(ExpectOneFailureLine(Convert(builder.Data())), "EPngInvalidCRC");
}

TEST_F(HostileInput, HugeDeclaredSizesDoNotTouchMemory) {
  // It marks every block the program maps in its shadow memory, so what the
  // program never touches is resident all the same.
  if (kUnderThreadSanitizer) GTEST_SKIP() << "resident memory is ThreadSanitizer's own, not the program's";
  // A few megabytes for the program itself; the sanitizer's own use is larger.
  const std::uint64_t bound = kUnderAddressSanitizer ? std::uint64_t{160} << 20 : std::uint64_t{32} << 20;
  const Bytes zeroRows = testing_support::Compress(Bytes(4096, 0));
  const std::vector<std::pair<std::string, Bytes>> cases{
      {"4 GiB text chunk", HugeChunkFile(1, 1, "tEXt", {1, 2, 3})},
      {"4 GiB image data chunk", HugeChunkFile(1, 1, "IDAT", zeroRows)},
      {"65535 x 65535 header with 4 GiB image data chunk", HugeChunkFile(65535, 65535, "IDAT", zeroRows)},
  };
  for (const auto& [name, file] : cases) {
    SCOPED_TRACE(name);
    const auto result = Convert(file);
    ExpectOneFailureLine(result);
    EXPECT_LT(result.peakResidentBytes, bound);
  }
}

}  // namespace
