#pragma once
// A TLS front on loopback for the fixture hub: it ends TLS with a certificate made for the test
// (for 127.0.0.1) and carries each connection's bytes to the hub's plain port, so the https and
// wss routes run against a real TLS peer. `trust()` makes this process's TLS clients accept it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../support/test_files.h"

namespace corvex::test {

class TlsFront {
 public:
  // A key and a self-signed certificate for 127.0.0.1, made once per process by the openssl tool.
  static const std::string& certificate_dir() {
    static const TempFolder folder("tls");
    static const std::string dir = [] {
      const std::string d = folder.path().string();
      const std::string cmd = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                              " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" + d +
                              "/key.pem' -out '" + d + "/cert.pem' >/dev/null 2>&1";
      return std::system(cmd.c_str()) == 0 ? d : std::string();
    }();
    return dir;
  }
  // Points OpenSSL's roots (and so both the HTTP and the WebSocket clients) at the certificate.
  // Before the first TLS connection of the process: the WebSocket client reads its roots once.
  static bool trust() {
    if (certificate_dir().empty()) return false;
    ::setenv("SSL_CERT_FILE", (certificate_dir() + "/cert.pem").c_str(), 1);
    return true;
  }

  explicit TlsFront(int backend_port) : backend_(backend_port) {
    ctx_ = SSL_CTX_new(TLS_server_method());
    const std::string dir = certificate_dir();
    ok_ = ctx_ && !dir.empty() && SSL_CTX_use_certificate_chain_file(ctx_, (dir + "/cert.pem").c_str()) == 1 &&
          SSL_CTX_use_PrivateKey_file(ctx_, (dir + "/key.pem").c_str(), SSL_FILETYPE_PEM) == 1;
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 16);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    accepting_ = std::thread([this] {
      for (;;) {
        int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0 || stopping_) {
          if (c >= 0) ::close(c);
          return;
        }
        std::lock_guard lock(m_);
        open_.push_back(c);
        workers_.emplace_back([this, c] { serve(c); });
      }
    });
  }
  ~TlsFront() {
    stopping_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    accepting_.join();
    {
      std::lock_guard lock(m_);
      for (int c : open_) ::shutdown(c, SHUT_RDWR);
    }
    for (auto& w : workers_) w.join();
    for (int c : open_) ::close(c);
    SSL_CTX_free(ctx_);
  }
  TlsFront(const TlsFront&) = delete;
  TlsFront& operator=(const TlsFront&) = delete;

  bool ok() const { return ok_; }
  int port() const { return port_; }
  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_); }
  // Bytes carried from the hub to the clients so far.
  size_t bytes_to_clients() const { return to_clients_; }

 private:
  void serve(int client) {
    // TLS writes with plain write(2): a client gone must fail the write, not end the process.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    SSL* ssl = SSL_new(ctx_);
    SSL_set_fd(ssl, client);
    int back = -1;
    if (SSL_accept(ssl) == 1 && (back = connect_backend()) >= 0) pump(ssl, client, back);
    SSL_shutdown(ssl);
    SSL_free(ssl);
    if (back >= 0) ::close(back);
    ::shutdown(client, SHUT_RDWR);
  }

  int connect_backend() const {
    int b = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(backend_));
    if (::connect(b, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(b);
      return -1;
    }
    return b;
  }

  // Both ways until either side ends. TLS may hold a decrypted record the socket no longer shows.
  void pump(SSL* ssl, int client, int back) {
    char buf[16384];
    while (!stopping_) {
      pollfd p[2] = {{client, POLLIN, 0}, {back, POLLIN, 0}};
      if (SSL_pending(ssl) == 0 && ::poll(p, 2, 200) <= 0) continue;
      if (SSL_pending(ssl) > 0 || (p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
        int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0) return;
        for (int at = 0; at < n;) {
          ssize_t w = ::send(back, buf + at, static_cast<size_t>(n - at), MSG_NOSIGNAL);
          if (w <= 0) return;
          at += static_cast<int>(w);
        }
      }
      if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
        ssize_t n = ::recv(back, buf, sizeof buf, 0);
        if (n <= 0) return;
        if (SSL_write(ssl, buf, static_cast<int>(n)) <= 0) return;
        to_clients_ += static_cast<size_t>(n);
      }
    }
  }

  int backend_;
  SSL_CTX* ctx_ = nullptr;
  bool ok_ = false;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<size_t> to_clients_{0};
  std::mutex m_;
  std::vector<int> open_;
  std::vector<std::thread> workers_;
  std::thread accepting_;
};

}  // namespace corvex::test
