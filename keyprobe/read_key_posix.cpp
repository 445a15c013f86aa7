// POSIX: read one key from the controlling terminal, never from standard input.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <optional>

#include "key_sequence.h"
#include "read_key.h"
#include "terminal_mode.h"
#include "unique_fd.h"

namespace keyprobe {
namespace {

// How long the rest of an escape sequence may take to follow its first byte.
// Terminals send a whole sequence at once; a person cannot type a second key this fast.
constexpr int kFollowWaitMs = 50;

enum class Read { Byte, Failed };
enum class Wait { Ready, TimedOut, Failed };

Read ReadByte(int fd, unsigned char& byte) noexcept {
  for (;;) {
    const ssize_t n = ::read(fd, &byte, 1);
    if (n == 1) return Read::Byte;
    if (n < 0 && errno == EINTR) continue;
    return Read::Failed;  // end of file or an error
  }
}

Wait WaitForByte(int fd) noexcept {
  pollfd entry{fd, POLLIN, 0};
  for (;;) {
    const int n = ::poll(&entry, 1, kFollowWaitMs);
    if (n > 0) return Wait::Ready;  // hang-ups show up here too; the read then fails
    if (n == 0) return Wait::TimedOut;
    if (errno != EINTR) return Wait::Failed;
  }
}

// Reads one key whole, so none of its bytes is left for the shell.
// No key on end of file or a read error.
std::optional<Key> ReadKey(int fd) noexcept {
  std::array<unsigned char, kMaxKeyBytes> bytes{};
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
  const UniqueFd tty{::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC)};
  if (!tty.valid()) return kOtherStatus;

  const KeyMode mode{tty.get()};
  if (!mode.Active()) return kOtherStatus;

  const std::optional<Key> key = ReadKey(tty.get());
  return key == Key::Escape ? kEscapeStatus : kOtherStatus;
}

}  // namespace keyprobe
