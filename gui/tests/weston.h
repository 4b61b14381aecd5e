#pragma once
// A private Wayland compositor for tests: weston's X11 back end on a test's Xvfb (its headless
// back end has no seat, which SDL 2.26's Wayland start needs), in a runtime folder of its own.
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace gui::test {

class Weston {
 public:
  // Starts weston on X display `x_display` with `shell` (kiosk: every toplevel fullscreen, only
  // the active one shown; desktop: windows side by side, a panel at the top); false when it is not
  // installed or did not come up.
  bool start(const std::string& x_display, const std::string& shell = "kiosk-shell.so") {
    char dir[] = "/tmp/weston-test-XXXXXX";
    if (!mkdtemp(dir)) return false;
    runtime_dir_ = dir;
    chmod(dir, 0700);
    socket_ = "wayland-test";
    pid_ = fork();
    if (pid_ == 0) {
      setenv("DISPLAY", x_display.c_str(), 1);
      setenv("XDG_RUNTIME_DIR", runtime_dir_.c_str(), 1);
      std::string log = runtime_dir_ + "/weston.log";
      std::string socket = "--socket=" + socket_;
      std::string log_arg = "--log=" + log;
      std::string shell_arg = "--shell=" + shell;
      execlp("weston", "weston", "--backend=x11-backend.so", socket.c_str(), "--idle-time=0", "--width=800",
             "--height=600", shell_arg.c_str(), log_arg.c_str(), nullptr);
      _exit(127);
    }
    if (pid_ < 0) return false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (std::filesystem::exists(runtime_dir_ + "/" + socket_)) return true;
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status;
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
    if (!runtime_dir_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(runtime_dir_, ec);
    }
    runtime_dir_.clear();
  }
  ~Weston() { stop(); }
  Weston() = default;
  Weston(const Weston&) = delete;
  Weston& operator=(const Weston&) = delete;
  // For the clients: XDG_RUNTIME_DIR and WAYLAND_DISPLAY.
  const std::string& runtime_dir() const { return runtime_dir_; }
  const std::string& socket() const { return socket_; }

 private:
  pid_t pid_ = -1;
  std::string runtime_dir_, socket_;
};

}  // namespace gui::test
