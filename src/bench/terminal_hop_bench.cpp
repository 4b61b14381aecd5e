// What the hub adds to a key's echo, with nothing drawn: the same keys typed into a shell on a pty
// of our own ("pty") and into a shell of the hub's through the terminal socket ("hub", the
// transport and the threads a terminal view uses), rounds interleaved, each timed from the key's
// write to the read of its echo. The reader waits the way the program's loop does: the pty in
// poll(), the socket's output through the channel's notify and an eventfd. A third shell on the
// same hub ("raw") is framed by hand and read by the waiting thread itself, so "hub" less "raw" is
// what our client's transport adds (the socket thread, the channel, the wake) and "raw" less
// "pty" is the hub's own hop (its reads and writes, the WebSocket both ways).
//   CORVEX_URL=<corvex_fixture_hub --demo> corvex_terminal_hop_bench [rounds]
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "api/client.h"
#include "api/shell_socket.h"
#include "bench/hub_client.h"
#include "json/json.h"
#include "remote/connection.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double since_ms(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// One way to a shell: write bytes, wait for output that holds `want`, or drain what came.
class Shell {
 public:
  virtual ~Shell() = default;
  virtual void write(const std::string& bytes) = 0;
  // Output until `want` is in it or `limit` passed; true when it came.
  virtual bool wait_for(char want, std::chrono::milliseconds limit) = 0;
  void drain(std::chrono::milliseconds quiet) {
    while (wait_for('\0', quiet)) {
    }
  }
};

class PtyShell final : public Shell {
 public:
  PtyShell() {
    winsize ws{53, 174, 0, 0};
    pid_ = forkpty(&fd_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      execlp("bash", "bash", "--norc", "--noprofile", static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid_ > 0) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  }
  ~PtyShell() override {
    if (fd_ >= 0) close(fd_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool ok() const { return pid_ > 0; }
  void write(const std::string& bytes) override { (void)!::write(fd_, bytes.data(), bytes.size()); }
  bool wait_for(char want, std::chrono::milliseconds limit) override {
    const auto end = Clock::now() + limit;
    for (;;) {
      char buf[4096];
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n > 0 && (want == '\0' || std::find(buf, buf + n, want) != buf + n)) return true;
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return false;
      if (n > 0) continue;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      poll(&p, 1, static_cast<int>(left));
    }
  }

 private:
  int fd_ = -1;
  pid_t pid_ = -1;
};

class HubShell final : public Shell {
 public:
  explicit HubShell(corvex::api::ShellTarget target) : wake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    auto socket = corvex::api::ShellSocket::open(std::move(target));
    input_ = std::move(socket.input);
    output_ = std::move(socket.output);
    output_.set_notify([fd = wake_] {
      const uint64_t one = 1;
      (void)!::write(fd, &one, sizeof one);
    });
  }
  ~HubShell() override {
    output_.set_notify(nullptr);
    input_.reset();
    output_.reset();
    close(wake_);
  }
  void write(const std::string& bytes) override {
    input_.send(json::to_text(json::Value::object({{"type", "input"}, {"data", bytes}})));
  }
  bool wait_for(char want, std::chrono::milliseconds limit) override {
    const auto end = Clock::now() + limit;
    for (;;) {
      while (auto e = output_.try_recv()) {
        auto* data = std::get_if<corvex::api::shell_event::Data>(&*e);
        if (!data) {
          std::fprintf(stderr, "the hub's shell ended: %s\n",
                       std::get<corvex::api::shell_event::Closed>(*e).reason.c_str());
          std::exit(1);
        }
        if (want == '\0' || data->bytes.find(want) != std::string::npos) return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{wake_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) > 0) {
        uint64_t n = 0;
        (void)!read(wake_, &n, sizeof n);
      }
    }
  }

 private:
  int wake_;
  corvex::remote::Sender<std::string> input_;
  corvex::remote::Receiver<corvex::api::ShellEvent> output_;
};

// The floor of a hub's client: the same socket, upgraded and framed by hand, read by the waiting
// thread itself (no socket thread, no channel, no wake between).
class RawShell final : public Shell {
 public:
  RawShell(const std::string& url, const std::string& path) {
    // http://host:port only: the fixture hub's address.
    const auto hostport = url.substr(url.find("//") + 2);
    const auto colon = hostport.rfind(':');
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(hostport.substr(0, colon).c_str(), hostport.substr(colon + 1).c_str(), &hints, &found) != 0) return;
    fd_ = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected = fd_ >= 0 && connect(fd_, found->ai_addr, found->ai_addrlen) == 0;
    freeaddrinfo(found);
    if (!connected) return;
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::string upgrade = "GET " + path + " HTTP/1.1\r\nHost: " + hostport +
                          "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: "
                          "dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    (void)!::write(fd_, upgrade.data(), upgrade.size());
    std::string head;
    char c;
    while (head.find("\r\n\r\n") == std::string::npos && ::read(fd_, &c, 1) == 1) head += c;
    ok_ = head.rfind("HTTP/1.1 101", 0) == 0;
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  }
  ~RawShell() override {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return ok_; }
  void write(const std::string& bytes) override {
    const std::string text = json::to_text(json::Value::object({{"type", "input"}, {"data", bytes}}));
    const unsigned char mask[4] = {0x12, 0x34, 0x56, 0x78};
    std::string frame;
    frame += static_cast<char>(0x81);
    frame += static_cast<char>(0x80 | text.size());  // a key's message is short
    frame.append(reinterpret_cast<const char*>(mask), 4);
    for (std::size_t i = 0; i < text.size(); ++i) frame += static_cast<char>(text[i] ^ mask[i % 4]);
    (void)!::write(fd_, frame.data(), frame.size());
  }
  bool wait_for(char want, std::chrono::milliseconds limit) override {
    const auto end = Clock::now() + limit;
    for (;;) {
      char buf[65536];
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n > 0) {
        in_.append(buf, static_cast<std::size_t>(n));
        if (take_frames(want)) return true;
        continue;
      }
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return false;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      poll(&p, 1, static_cast<int>(left));
    }
  }

 private:
  // Whole frames off the front of what was read; true when one's payload holds `want`.
  bool take_frames(char want) {
    bool seen = false;
    for (;;) {
      if (in_.size() < 2) break;
      std::size_t len = static_cast<unsigned char>(in_[1]) & 0x7f, at = 2;
      if (len == 126) {
        if (in_.size() < 4) break;
        len = (static_cast<unsigned char>(in_[2]) << 8) | static_cast<unsigned char>(in_[3]);
        at = 4;
      } else if (len == 127) {
        if (in_.size() < 10) break;
        len = 0;
        for (int i = 2; i < 10; ++i) len = (len << 8) | static_cast<unsigned char>(in_[static_cast<std::size_t>(i)]);
        at = 10;
      }
      if (in_.size() < at + len) break;
      if (want == '\0' || in_.find(want, at) < at + len) seen = true;
      in_.erase(0, at + len);
    }
    return seen;
  }
  int fd_ = -1;
  bool ok_ = false;
  std::string in_;
};

// Prints one shell's figures; its median, or 0 with no echo.
double report(const char* name, std::vector<double> s) {
  if (s.empty()) {
    std::printf("%s: no echo\n", name);
    return 0;
  }
  std::sort(s.begin(), s.end());
  const std::size_t n = s.size();
  std::printf("%-4s echo_ms median=%.3f quartiles=%.3f-%.3f min=%.3f max=%.3f samples=%zu\n", name, s[n / 2], s[n / 4],
              s[n * 3 / 4], s.front(), s.back(), n);
  return s[n / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 60;
  const char* url = std::getenv("CORVEX_URL");
  if (!url) {
    std::fprintf(stderr, "set CORVEX_URL to a hub that runs shells (corvex_fixture_hub --demo)\n");
    return 2;
  }
  api::ApiClient api = bench::hub_client(url);

  PtyShell pty;
  if (!pty.ok()) {
    std::fprintf(stderr, "no pty\n");
    return 1;
  }
  auto target = api.pane_shell_target("hop-" + std::to_string(getpid()), 174, 53);
  HubShell hub(corvex::api::ShellTarget{target.path, target.connection});
  RawShell raw(url, "/api/panes/hop-raw-" + std::to_string(getpid()) + "/shell?cols=174&rows=53");
  if (!raw.ok()) {
    std::fprintf(stderr, "the hand-made socket did not open\n");
    return 1;
  }
  // The shells start and print their prompts; the first keys warm both paths.
  pty.drain(1500ms);
  hub.drain(1500ms);
  raw.drain(1500ms);
  Shell* shells[3] = {&pty, &hub, &raw};
  std::vector<double> samples[3];
  std::mt19937 pause(7);
  for (int round = -3; round < rounds; ++round)
    for (int i = 0; i < 3; ++i)
      // A character, then its erasure; the pauses are the screen probe's, so a key meets a shell
      // and a program as cold as a typist's does.
      for (const char* key : {"a", "\x7f"}) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40 + pause() % 20));
        const auto start = Clock::now();
        shells[i]->write(key);
        const bool seen = shells[i]->wait_for(key[0] == 'a' ? 'a' : '\b', 2000ms);
        const double ms = since_ms(start);
        shells[i]->drain(5ms);  // the rest of the echo (a backspace's erasure comes in parts)
        if (seen && round >= 0) samples[i].push_back(ms);
      }
  double median[3] = {};
  const char* names[3] = {"pty", "hub", "raw"};
  for (int i = 0; i < 3; ++i) median[i] = report(names[i], samples[i]);
  if (median[0] > 0 && median[1] > 0 && median[2] > 0)
    std::printf("hub's own hop %.3f ms, our transport %.3f ms\n", median[2] - median[0], median[1] - median[2]);
  return 0;
}
