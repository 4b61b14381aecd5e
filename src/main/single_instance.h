#pragma once
// One primary instance per app id: a second start hands its request to the running one over a
// Unix stream socket in a folder only this user can reach, and ends.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "state/app/instance.h"

namespace single_instance {

// A connection that sends no line feed is given up after this long, so it cannot block the
// requests behind it.
inline constexpr std::chrono::milliseconds kReadTimeout{2000};
// The longest request line; longer ones are dropped.
inline constexpr std::size_t kMaxLine = 8192;

// The socket for the app id: in XDG_RUNTIME_DIR when set, else in a private folder of this user
// under the temporary folder (made 0700; none when it is not this user's own).
std::optional<std::filesystem::path> socket_path(const std::string& app_id);

enum class Outcome {
  HandedOver,  // another instance took the request: this process ends
  Listening,   // this process owns the socket; the listener thread serves it
  NoListener,  // no instance answered and the socket could not be claimed
};

// Sends `line` to a running instance, or claims the socket and starts the listener thread, which
// sends what it reads into `sender`.
Outcome hand_off(const std::string& app_id, const std::string& line, const instance::InstanceSender& sender);

// The listener thread's body: serves the listening socket `fd` forever, one connection at a time.
[[noreturn]] void listen(int fd, instance::InstanceSender sender);

// Reads one request line from a connection: up to the first line feed or the end of the stream.
// None on a read error or time-out, for text that is not UTF-8, or for a line over kMaxLine.
std::optional<std::string> read_line(int fd);

}  // namespace single_instance
