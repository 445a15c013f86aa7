// POSIX: read one key from the controlling terminal, never from standard input.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "keyprobe/key_sequence.h"
#include "keyprobe/posix/key_mode.h"
#include "keyprobe/read_key.h"
#include "platform/file_handle.h"
#include "platform/posix/system_calls.h"

namespace keyprobe {
namespace {

// How long the rest of an escape sequence may take to follow its first byte.
// Terminals send a whole sequence at once; a person cannot type a second key this fast.
constexpr int kFollowWaitMs = 50;

enum class Read { Byte, Failed };
enum class Wait { Ready, TimedOut, Failed };

// End of file or an error: no byte.
Read ReadByte(int fd, std::uint8_t& byte) noexcept {
  return platform::RetryWhileInterrupted([&] { return ::read(fd, &byte, 1); }) == 1 ? Read::Byte : Read::Failed;
}

Wait WaitForByte(int fd) noexcept {
  pollfd entry{fd, POLLIN, 0};
  const int ready = platform::RetryWhileInterrupted([&] { return ::poll(&entry, 1, kFollowWaitMs); });
  if (ready > 0) return Wait::Ready;  // hang-ups show up here too; the read then fails
  return ready == 0 ? Wait::TimedOut : Wait::Failed;
}

// Reads one key whole, so none of its bytes is left for the shell.
// No key on end of file or a read error.
std::optional<Key> ReadKey(int fd) noexcept {
  std::array<std::uint8_t, kMaxKeyBytes> bytes{};
  if (ReadByte(fd, bytes[0]) != Read::Byte) return std::nullopt;
  std::size_t count = 1;
  while (count < bytes.size() && NextStep({bytes.data(), count}) == Step::WantMore) {
    const Wait wait = WaitForByte(fd);
    if (wait == Wait::TimedOut) break;  // the key ends here
    if (wait == Wait::Failed || ReadByte(fd, bytes[count]) != Read::Byte) return std::nullopt;
    ++count;
  }
  return Classify({bytes.data(), count});
}

}  // namespace

int ReadKeyStatus() {
  // Fails when there is no controlling terminal; O_NOCTTY so opening never acquires one.
  const platform::FileHandle tty{::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC)};
  if (!tty.IsOpen()) return kOtherStatus;

  const KeyMode mode{tty.Get()};
  if (!mode.Active()) return kOtherStatus;

  const std::optional<Key> key = ReadKey(tty.Get());
  return key == Key::Escape ? kEscapeStatus : kOtherStatus;
}

}  // namespace keyprobe
