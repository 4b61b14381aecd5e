/*
 * Listens on a loopback port picked by the kernel and runs the caller's script on a new thread for
 * each connection it serves, closing the socket when the script returns. The constructor binds,
 * reads the port back and starts the accept thread; the destructor ends that thread and then waits
 * for the workers. The static helpers let a script read one HTTP request and write a full reply.
 */
#pragma once
// A tiny TCP server on the loopback address for tests: each accepted connection runs a script.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace corvex::test {

class LoopbackServer {
 public:
  using Script = std::function<void(int fd)>;

  // On 127.0.0.1, or on ::1 with `ipv6`.
  explicit LoopbackServer(Script script, bool ipv6 = false) : script_(std::move(script)) {
    fd_ = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Zeroed, so the port is 0 and bind takes a free one; getsockname then writes the chosen port
    // back.
    sockaddr_storage a{};
    socklen_t len;
    if (ipv6) {
      auto* a6 = reinterpret_cast<sockaddr_in6*>(&a);
      a6->sin6_family = AF_INET6;
      a6->sin6_addr = in6addr_loopback;
      len = sizeof *a6;
    } else {
      auto* a4 = reinterpret_cast<sockaddr_in*>(&a);
      a4->sin_family = AF_INET;
      a4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      len = sizeof *a4;
    }
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len);
    ::listen(fd_, 16);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&a)->sin6_port : reinterpret_cast<sockaddr_in*>(&a)->sin_port);
    thread_ = std::thread([this] {
      for (;;) {
        int c = ::accept(fd_, nullptr, nullptr);
        // The destructor's shutdown wakes a blocked accept. A connection that arrives after
        // stopping_ is set is closed without running the script.
        if (c < 0 || stopping_) {
          if (c >= 0) ::close(c);
          return;
        }
        connections_++;
        workers_.emplace_back([this, c] {
          script_(c);
          ::close(c);
        });
      }
    });
  }
  ~LoopbackServer() {
    stopping_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    // Only the accept thread adds to workers_, so it must end before the vector is walked. A
    // script that never returns blocks the next line.
    thread_.join();
    for (auto& w : workers_) w.join();
  }

  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int connections() const { return connections_; }

  // Reads until the end of an HTTP head (and `body` bytes after it when given a length).
  static std::string read_request(int fd) {
    std::string got;
    char buf[4096];
    for (;;) {
      size_t end = got.find("\r\n\r\n");
      if (end != std::string::npos) {
        size_t cl = got.find("Content-Length: ");
        if (cl == std::string::npos || cl > end) return got;
        // The 16 skips the header name, colon and space. With the blank line found at 50 and a
        // length of 5, the request is whole at 59 bytes.
        size_t need = std::stoul(got.substr(cl + 16));
        if (got.size() >= end + 4 + need) return got;
      }
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return got;
      got.append(buf, static_cast<size_t>(n));
    }
  }
  static void send_all(int fd, std::string_view data) {
    while (!data.empty()) {
      // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would
      // end the test program.
      ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) return;
      data.remove_prefix(static_cast<size_t>(n));
    }
  }

 private:
  Script script_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
  std::vector<std::thread> workers_;
};

}  // namespace corvex::test
