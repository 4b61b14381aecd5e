// The program started on a Wayland compositor without a seat (weston's headless back end): it
// opens through XWayland where there is an X display, else says why and exits; it never crashes.
// Without any display, or when its X server goes away while it starts, it says why and exits 1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gui/tests/sdl_xvfb.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path program_path() {
  fs::path self = fs::read_symlink("/proc/self/exe");
  return self.parent_path().parent_path() / "src" / "corvex_desktop";
}

// Starts a child with `env` replacing the display variables of ours; standard error collected.
class Child {
 public:
  Child(const std::vector<std::string>& argv_s, const std::map<std::string, std::string>& env) {
    static const char* const kOurs[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR",
                                        "XDG_STATE_HOME", "DBUS_SESSION_BUS_ADDRESS"};
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
      std::string var(*e);
      std::string name = var.substr(0, var.find('='));
      bool drop = name.rfind("CX_", 0) == 0 || env.count(name);
      for (const char* o : kOurs) drop = drop || name == o;
      if (!drop) vars.push_back(var);
    }
    for (auto& [k, v] : env) vars.push_back(k + "=" + v);
    std::vector<char*> envp, argv;
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv_s;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int err[2];
    EXPECT_EQ(pipe(err), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    EXPECT_EQ(posix_spawnp(&pid_, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(err[1]);
    reader_ = std::thread([this, fd = err[0]] {
      char buffer[512];
      ssize_t n;
      while ((n = read(fd, buffer, sizeof(buffer))) > 0) {
        std::lock_guard guard(lock_);
        err_.append(buffer, static_cast<std::size_t>(n));
      }
      close(fd);
      read_all_ = true;
    });
  }
  ~Child() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (reader_.joinable()) reader_.join();
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  std::string err() {
    std::lock_guard guard(lock_);
    return err_;
  }
  bool wait_for_text(const std::string& text, std::chrono::milliseconds limit) {
    for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
      if (err().find(text) != std::string::npos) return true;
      if (running() == false) {
        drain();
        return err().find(text) != std::string::npos;
      }
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  // Exit status, 128 + the signal when a signal ended it, none while it still runs after `limit`.
  std::optional<int> wait_exit(std::chrono::milliseconds limit) {
    for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
      if (!running()) {
        drain();
        return status_;
      }
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }
  void terminate() { kill(pid_, SIGTERM); }

 private:
  // What an ended child wrote last may still be in the pipe: read to its end (a helper it left
  // running could hold the pipe open, so not forever).
  void drain() {
    for (int i = 0; i < 100 && !read_all_; ++i) std::this_thread::sleep_for(20ms);
  }
  bool running() {
    if (exited_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    exited_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
  std::thread reader_;
  std::mutex lock_;
  std::string err_;
  std::atomic<bool> read_all_{false};
};

struct Case {
  const char* name;
  const char* videodriver;  // SDL_VIDEODRIVER, unset when null (the program's own choice)
  bool x_display;           // an X server beside the compositor, as XWayland is
};

class SeatlessWayland : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    if (!fs::exists(program_path())) GTEST_SKIP() << "no program at " << program_path();
    dir_ = fs::temp_directory_path() / ("corvex-seatless-" + std::to_string(getpid()) + "-" + GetParam().name);
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "runtime");
    fs::permissions(dir_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(dir_ / "state");
    weston_.emplace(std::vector<std::string>{"weston", "--backend=headless-backend.so", "--socket=seatless",
                                             "--idle-time=0", "--shell=kiosk-shell.so",
                                             "--log=" + (dir_ / "weston.log").string()},
                    std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", (dir_ / "runtime").string()}});
    for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
      if (fs::exists(dir_ / "runtime" / "seatless")) return;
      if (weston_->wait_exit(20ms)) break;
    }
    weston_.reset();
    GTEST_SKIP() << "weston's headless back end did not start";
  }
  void TearDown() override {
    if (weston_) {
      weston_->terminate();  // lets it end its own helper clients
      (void)weston_->wait_exit(5s);
    }
    weston_.reset();
    fs::remove_all(dir_);
  }

  std::map<std::string, std::string> env() {
    std::map<std::string, std::string> e{{"WAYLAND_DISPLAY", "seatless"},
                                         {"XDG_RUNTIME_DIR", (dir_ / "runtime").string()},
                                         {"XDG_STATE_HOME", (dir_ / "state").string()},
                                         {"DBUS_SESSION_BUS_ADDRESS", "disabled:"}};
    if (GetParam().videodriver) e["SDL_VIDEODRIVER"] = GetParam().videodriver;
    return e;
  }
  // Writes the driver's script once the program opens its pipe; false when it never does.
  bool drive(const fs::path& fifo, const std::string& lines, Child& program) {
    for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
      int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        bool ok = write(fd, lines.data(), lines.size()) == static_cast<ssize_t>(lines.size());
        close(fd);
        return ok;
      }
      if (program.wait_exit(50ms)) return false;
    }
    return false;
  }

  fs::path dir_;
  std::optional<Child> weston_;
};

TEST_P(SeatlessWayland, RunsThroughXWaylandOrSaysWhyNeverCrashes) {
  auto e = env();
  gui::test::Xvfb x;
  if (GetParam().x_display) {
    if (!x.start()) GTEST_SKIP() << "no Xvfb";
    e["DISPLAY"] = x.display();
    ASSERT_EQ(mkfifo((dir_ / "driver").c_str(), 0600), 0);
    e["CX_DRIVER"] = (dir_ / "driver").string();
  }
  Child program({program_path().string()}, e);
  if (!GetParam().x_display) {
    auto status = program.wait_exit(20s);
    ASSERT_TRUE(status) << "still running without a window system it can use\n" << program.err();
    EXPECT_LT(*status, 128) << "ended by signal " << (*status - 128) << "\n" << program.err();
    EXPECT_NE(*status, 0);
    EXPECT_NE(program.err().find("Wayland cannot be used (the Wayland compositor offers no seat (wl_seat)) and "
                                 "there is no X display (DISPLAY) for XWayland"),
              std::string::npos)
        << program.err();
    return;
  }
  ASSERT_TRUE(drive(dir_ / "driver", "mark ready\n", program)) << program.err();
  ASSERT_TRUE(program.wait_for_text("MARK ready\n", 20s)) << program.err();
  // The user who asked for Wayland is told why it is not used.
  EXPECT_EQ(program.err().find("Wayland cannot be used (the Wayland compositor offers no seat (wl_seat)): the "
                               "window opens through XWayland") != std::string::npos,
            GetParam().videodriver != nullptr)
      << program.err();
  program.terminate();
  auto status = program.wait_exit(20s);
  ASSERT_TRUE(status) << program.err();
  EXPECT_EQ(*status, 0) << program.err();
}

INSTANTIATE_TEST_SUITE_P(Starts, SeatlessWayland,
                         ::testing::Values(Case{"AskedNoX", "wayland", false}, Case{"OwnChoiceNoX", nullptr, false},
                                           Case{"AskedWithX", "wayland", true},
                                           Case{"OwnChoiceWithX", nullptr, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// No display at all, a display that does not answer, and an X server that goes away at points of
// the start: each time the program ends with status 1 and its reason, never by a signal and never
// drawing unseen on SDL's offscreen driver.
class LostDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(program_path())) GTEST_SKIP() << "no program at " << program_path();
    dir_ = fs::temp_directory_path() / ("corvex-lost-display-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "runtime");
    fs::permissions(dir_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::map<std::string, std::string> env(const std::string& run) {
    fs::create_directories(dir_ / run);
    return {{"XDG_RUNTIME_DIR", (dir_ / "runtime").string()},
            {"XDG_STATE_HOME", (dir_ / run).string()},
            {"DBUS_SESSION_BUS_ADDRESS", "disabled:"}};
  }
  fs::path dir_;
};

TEST_F(LostDisplay, NoDisplayOrOneThatDoesNotAnswerEndsWithItsReason) {
  struct Start {
    const char* display;
    const char* reason;
  };
  for (Start start : {Start{nullptr, "there is no display to open a window on"},
                      Start{":87", "the X display :87 cannot be opened"}}) {
    auto e = env(start.display ? "unanswered" : "none");
    if (start.display) e["DISPLAY"] = start.display;
    Child program({program_path().string()}, e);
    auto status = program.wait_exit(20s);
    ASSERT_TRUE(status) << "still running without a display\n" << program.err();
    EXPECT_EQ(*status, 1) << program.err();
    EXPECT_NE(program.err().find(start.reason), std::string::npos) << program.err();
  }
}

TEST_F(LostDisplay, XServerGoneDuringTheStartEndsWithStatusOne) {
  int run = 0;
  // The first window as X11 makes it by default, on the program's own connection. (With SDL's own
  // window, Mesa's GLX crashes inside SDL_CreateWindow when the server goes away during its start.)
  for (auto delay : {0ms, 15ms, 40ms, 80ms, 150ms, 300ms, 600ms}) {
    gui::test::Xvfb x;
    if (!x.start()) GTEST_SKIP() << "no Xvfb";
    auto e = env("run" + std::to_string(run++));
    e["DISPLAY"] = x.display();
    Child program({program_path().string()}, e);
    std::this_thread::sleep_for(delay);
    x.stop();
    auto status = program.wait_exit(20s);
    ASSERT_TRUE(status) << "still running after its X server went away (" << delay.count() << " ms)\n"
                        << program.err();
    EXPECT_EQ(*status, 1) << "X server gone after " << delay.count() << " ms\n" << program.err();
  }
}

}  // namespace
