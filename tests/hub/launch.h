// Starts the fixture hub as a child process for a test: header-only, POSIX and the standard library
// alone, so any test program can include it ("../hub/launch.h") without linking anything.
//
//   fixture_hub_launch::Hub hub({"--data", "demo"});   // CORVEX_FIXTURE_HUB names the program
//   ASSERT_TRUE(hub.ok()) << hub.error();
//   hub.url();  hub.field("publicKey");  hub.port();
//
// The hub gets --port-file, --parent-pid and --stdin, so it ends with the test even when the test
// is killed; the destructor stops it at once.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef CORVEX_HAS_FIXTURE_HUB
#include "../support/test_paths.h"
#endif

namespace fixture_hub_launch {

class Hub {
 public:
#ifdef CORVEX_FIXTURE_HUB
  explicit Hub(std::vector<std::string> args = {}) : Hub(CORVEX_FIXTURE_HUB, std::move(args)) {}
#elif defined(CORVEX_HAS_FIXTURE_HUB)
  explicit Hub(std::vector<std::string> args = {}) : Hub(corvex::test::fixture_hub_program(), std::move(args)) {}
#endif
  Hub(const std::string& program, std::vector<std::string> args) {
    char tmpl[] = "/tmp/corvex-fixture-hub-XXXXXX";
    if (!mkdtemp(tmpl)) {
      error_ = "cannot make a temporary folder";
      return;
    }
    dir_ = tmpl;
    const std::string port_file = dir_ + "/port.json";
    args.insert(args.begin(), {program, "--port-file", port_file, "--parent-pid", std::to_string(getpid()), "--stdin"});
    int fds[2];
    if (pipe(fds) != 0) {
      error_ = "cannot make a pipe";
      return;
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[0], 0);
      close(fds[0]);
      close(fds[1]);
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, 1);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(fds[0]);
    stdin_ = fds[1];
    fcntl(stdin_, F_SETFD, FD_CLOEXEC);
    if (pid_ < 0) {
      error_ = "cannot fork";
      return;
    }
    for (int i = 0; i < 400; ++i) {  // up to 10 s on a loaded machine
      std::ifstream in(port_file);
      std::stringstream text;
      text << in.rdbuf();
      const std::string s = text.str();
      if (!s.empty() && s.back() == '\n') {
        info_ = s;
        port_ = static_cast<std::uint16_t>(std::stoul(number("port")));
        return;
      }
      if (!running()) {
        error_ = "the fixture hub exited at start (run it by hand to see why)";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    error_ = "the fixture hub did not start within 10 s";
  }

  ~Hub() { stop(); }
  Hub(const Hub&) = delete;
  Hub& operator=(const Hub&) = delete;

  bool ok() const { return port_ != 0; }
  const std::string& error() const { return error_; }
  std::uint16_t port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The info JSON of the port file (see tests/hub/README.md).
  const std::string& info_json() const { return info_; }
  // A string field of the info JSON: "serverId", "token", "publicKey", "relayUrl", "pairCode"…
  std::string field(const std::string& key) const {
    const std::string tag = "\"" + key + "\":\"";
    const auto at = info_.find(tag);
    if (at == std::string::npos) return {};
    std::string out;
    for (std::size_t i = at + tag.size(); i < info_.size() && info_[i] != '"'; ++i) {
      if (info_[i] == '\\' && i + 1 < info_.size()) ++i;  // the fields hold no other escapes
      out.push_back(info_[i]);
    }
    return out;
  }

  bool running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) pid_ = -1;
    return pid_ > 0;
  }

  // Stops the hub and waits for it (SIGKILL after 3 s).
  void stop() {
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      for (int i = 0; i < 150 && running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
      }
    }
    if (!dir_.empty()) {
      std::remove((dir_ + "/port.json").c_str());
      rmdir(dir_.c_str());
      dir_.clear();
    }
  }

  // Closes the hub's standard input (it then exits by itself).
  void close_stdin() {
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
  }

 private:
  std::string number(const std::string& key) const {
    const std::string tag = "\"" + key + "\":";
    const auto at = info_.find(tag);
    if (at == std::string::npos) return "0";
    std::string out;
    for (std::size_t i = at + tag.size(); i < info_.size() && info_[i] >= '0' && info_[i] <= '9'; ++i) out.push_back(info_[i]);
    return out.empty() ? "0" : out;
  }

  pid_t pid_ = -1;
  int stdin_ = -1;
  std::uint16_t port_ = 0;
  std::string dir_;
  std::string info_;
  std::string error_;
};

}  // namespace fixture_hub_launch
