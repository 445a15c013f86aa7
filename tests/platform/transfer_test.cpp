// The read and write loops of the platform layer, against a scripted system
// call that moves fewer bytes than asked, fails, or moves nothing.
#include "platform/transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using platform::Moved;

// Each call takes the next step of its script: an error, or up to `bytes`
// bytes moved; past the end of the script a call moves nothing.
class ScriptedCall {
public:
  explicit ScriptedCall(std::vector<Moved> script) : script_(std::move(script)) {}

  Moved operator()(std::size_t asked) {
    if (calls_ == script_.size()) return {0, 0};
    const Moved step = script_[calls_++];
    return {std::min(step.bytes, asked), step.error};
  }
  [[nodiscard]] std::size_t Calls() const { return calls_; }

private:
  std::vector<Moved> script_;
  std::size_t calls_ = 0;
};

struct TransferCase {
  const char* what;
  std::vector<Moved> script;
  std::size_t moved;  // bytes the loop reports
  platform::ErrorCode error;
  std::size_t calls;
};

TEST(Transfer, WriteContinuesShortWritesAndStopsAtTheFirstFailure) {
  const std::string text = "0123456789";
  const TransferCase cases[] = {
      {"short writes", {{3, 0}, {1, 0}, {100, 0}}, 10, 0, 3},
      {"a failure after a short write", {{4, 0}, {0, 223}}, 4, 223, 2},
      {"a failure that still moved some bytes", {{4, 0}, {2, 109}}, 6, 109, 2},
      {"a write that takes nothing is a full disk", {{4, 0}, {0, 0}}, 4, platform::kDiskFull, 2},
  };
  for (const TransferCase& c : cases) {
    ScriptedCall call(c.script);
    std::string reached;
    const platform::WriteResult result = platform::WriteFully(text, [&](std::string_view rest) {
      const Moved moved = call(rest.size());
      reached.append(rest.substr(0, moved.bytes));
      return moved;
    });
    EXPECT_EQ(result.written, c.moved) << c.what;
    EXPECT_EQ(result.error, c.error) << c.what;
    EXPECT_EQ(reached, text.substr(0, c.moved)) << c.what;
    EXPECT_EQ(call.Calls(), c.calls) << c.what;
  }
}

TEST(Transfer, ReadFillsTheBufferUntilTheEndOrAFailure) {
  const std::string source = "0123456789";
  const TransferCase cases[] = {
      {"short reads", {{3, 0}, {1, 0}, {100, 0}}, 8, 0, 3},
      {"the end of the file", {{3, 0}, {0, 0}}, 3, 0, 2},
      {"a read error counts as the end", {{3, 0}, {0, 1117}}, 3, 0, 2},
  };
  for (const TransferCase& c : cases) {
    ScriptedCall call(c.script);
    std::vector<std::uint8_t> buffer(8, 0);
    std::size_t offset = 0;
    const std::size_t read = platform::ReadFully(buffer, [&](std::span<std::uint8_t> rest) {
      const Moved moved = call(rest.size());
      std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(offset), moved.bytes, rest.begin());
      offset += moved.bytes;
      return moved;
    });
    EXPECT_EQ(read, c.moved) << c.what;
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(read)), source.substr(0, read))
        << c.what;
    EXPECT_EQ(call.Calls(), c.calls) << c.what;
  }
}

}  // namespace
