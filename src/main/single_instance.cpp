#include "main/single_instance.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "state/app/launch.h"

namespace single_instance {

namespace fs = std::filesystem;

namespace {

// The folder must be a real folder of ours that nobody else can enter.
bool is_private_folder(const fs::path& dir) {
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

bool make_address(const fs::path& path, sockaddr_un& addr) {
  const std::string& p = path.native();
  if (p.size() >= sizeof(addr.sun_path)) return false;
  std::memset(&addr, 0, sizeof(addr));
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
  return true;
}

bool peer_is_us(int fd) {
  ucred cred{};
  socklen_t len = sizeof(cred);
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == geteuid();
}

void write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

std::optional<fs::path> socket_path(const std::string& app_id) {
  const std::string name = app_id + ".sock";
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) return fs::path(runtime) / name;
  // Without a runtime folder the shared temporary folder would let another local user bind the
  // name first and receive pairing links; use a folder only this user owns.
  std::error_code ec;
  fs::path dir = fs::temp_directory_path(ec);
  if (ec) dir = "/tmp";
  dir /= "corvex-" + std::to_string(geteuid());
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (!is_private_folder(dir)) return std::nullopt;
  return dir / name;
}

Outcome hand_off(const std::string& app_id, const std::string& line, const instance::InstanceSender& sender) {
  auto path = socket_path(app_id);
  sockaddr_un addr{};
  if (!path || !make_address(*path, addr)) return Outcome::NoListener;

  int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (client >= 0) {
    if (connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
      if (peer_is_us(client)) {
        write_all(client, line + "\n");
        close(client);
        return Outcome::HandedOver;
      }
      close(client);
      return Outcome::NoListener;  // somebody else's socket: neither talk to it nor remove it
    }
    close(client);
  }

  // Nobody answered: a file left by an instance that ended without cleaning up goes first.
  unlink(path->c_str());
  int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (server < 0) return Outcome::NoListener;
  if (bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(server, SOMAXCONN) != 0) {
    close(server);
    return Outcome::NoListener;
  }
  std::thread([server, sender]() mutable { listen(server, std::move(sender)); }).detach();
  return Outcome::Listening;
}

std::optional<std::string> read_line(int fd) {
  timeval tv{};
  tv.tv_sec = kReadTimeout.count() / 1000;
  tv.tv_usec = static_cast<suseconds_t>((kReadTimeout.count() % 1000) * 1000);
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
  const auto deadline = std::chrono::steady_clock::now() + kReadTimeout;

  std::string line;
  char buffer[8192];
  for (;;) {
    ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
    if (n < 0 && errno == EINTR) {
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      continue;
    }
    if (n < 0) return std::nullopt;  // an error, or the time-out
    if (n == 0) break;
    std::string_view chunk(buffer, static_cast<std::size_t>(n));
    std::size_t lf = chunk.find('\n');
    line.append(chunk.substr(0, lf == std::string_view::npos ? chunk.size() : lf + 1));
    if (line.size() > kMaxLine) return std::nullopt;
    if (lf != std::string_view::npos) break;
    // A trickle of bytes must not stretch the wait past the deadline either.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
  }
  if (!launch::is_utf8(line)) return std::nullopt;
  return line;
}

void listen(int fd, instance::InstanceSender sender) {
  for (;;) {
    int conn = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) {
      if (errno == EINTR) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    std::optional<std::string> line;
    // Only this user's processes may ask for a window or hand over a pairing link.
    if (peer_is_us(conn)) line = read_line(conn);
    close(conn);
    if (!line) continue;
    if (auto message = instance::InstanceMessage::parse(*line)) (void)sender.send(std::move(*message));
  }
}

}  // namespace single_instance
