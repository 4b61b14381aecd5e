// The build installed as a user installs it (`cmake --install build --prefix P`) into a temporary
// prefix: the desktop finds the program's entry, icon and link handler there, and a "corvex:"
// link opened through the desktop reaches the running program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../hosts/fake_secret_service.h"
#include "../hub/launch.h"
#include "../support/private_bus.h"
#include "json/json.h"
#include "remote/connection.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A child process with its own environment, its standard output and error in one file.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, fs::path output)
      : output_(std::move(output)) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> vars;
    for (const auto& v : env) vars.push_back(const_cast<char*>(v.c_str()));
    vars.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), vars.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  bool started() const { return pid_ > 0; }
  std::string output() const { return slurp(output_); }
  void terminate() const { kill(pid_, SIGTERM); }

  // The exit status (128 + the signal for a signal), or none while it still runs after `limit`.
  std::optional<int> wait(std::chrono::milliseconds limit) {
    for (auto until = std::chrono::steady_clock::now() + limit; !status_;) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_)
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      else if (std::chrono::steady_clock::now() >= until)
        break;
      else
        std::this_thread::sleep_for(20ms);
    }
    return status_;
  }

  bool wait_for_output(const std::string& text, std::chrono::milliseconds limit) const {
    for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
      if (output().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

 private:
  fs::path output_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// A PNG's width and height, from its header.
std::pair<int, int> png_size(const fs::path& file) {
  std::string bytes = slurp(file);
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0) return {0, 0};
  auto be32 = [&](std::size_t at) {
    int v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  return {be32(16), be32(20)};
}

class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/corvex-install-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    for (const char* sub : {"prefix", "home", "config", "config-dirs", "data-home", "state", "run"})
      fs::create_directories(dir_ / sub);
    fs::permissions(dir_ / "run", fs::perms::owner_all);

    Child install({CORVEX_CMAKE, "--install", CORVEX_BUILD_DIR, "--prefix", prefix().string()}, base_env(),
                  dir_ / "install.log");
    ASSERT_TRUE(install.started());
    ASSERT_EQ(install.wait(120s), 0) << install.output();
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path prefix() const { return dir_ / "prefix"; }
  fs::path entry() const { return prefix() / "share" / "applications" / "corvex.desktop"; }

  // What a desktop session sets, pointed at this test's folders: the installed prefix is the only
  // system data folder, and the user's own settings and handlers are empty.
  std::vector<std::string> base_env() const {
    const char* path = std::getenv("PATH");
    return {"PATH=" + std::string(path ? path : "/usr/bin:/bin"),
            "HOME=" + (dir_ / "home").string(),
            "XDG_DATA_DIRS=" + (prefix() / "share").string(),
            "XDG_DATA_HOME=" + (dir_ / "data-home").string(),
            "XDG_CONFIG_HOME=" + (dir_ / "config").string(),
            "XDG_CONFIG_DIRS=" + (dir_ / "config-dirs").string(),
            "XDG_STATE_HOME=" + (dir_ / "state").string(),
            "XDG_RUNTIME_DIR=" + (dir_ / "run").string(),
            "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir_ / "no-bus").string(),
            "SDL_VIDEODRIVER=offscreen"};
  }

  // Runs a tool to its end: its exit status and what it printed.
  std::pair<int, std::string> run(const std::vector<std::string>& argv, std::vector<std::string> env = {}) {
    if (env.empty()) env = base_env();
    Child c(argv, env, dir_ / "tool.log");
    if (!c.started()) return {-1, argv[0] + " did not start (scripts/setup installs it)"};
    auto status = c.wait(60s);
    return {status.value_or(-1), c.output()};
  }

  fs::path dir_;
};

TEST_F(Installed, TheDesktopFindsTheEntryItsIconsAndTheLinkHandler) {
  ASSERT_TRUE(fs::exists(entry()));
  auto [valid, complaints] = run({"desktop-file-validate", entry().string()});
  EXPECT_EQ(valid, 0) << complaints;
  EXPECT_EQ(complaints, "");

  const std::string text = slurp(entry());
  const fs::path program = prefix() / "bin" / "corvex_desktop";
  EXPECT_NE(text.find("\nExec=" + program.string() + " %u\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nMimeType=x-scheme-handler/corvex;\n"), std::string::npos) << text;
  EXPECT_EQ(access(program.c_str(), X_OK), 0) << program;

  auto [status, handler] = run({"xdg-mime", "query", "default", "x-scheme-handler/corvex"});
  EXPECT_EQ(status, 0) << handler;
  EXPECT_EQ(handler, "corvex.desktop\n");

  const fs::path icons = prefix() / "share" / "icons" / "hicolor";
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    EXPECT_EQ(png_size(icons / folder / "apps" / "corvex.png"), std::make_pair(size, size)) << folder;
  }
  EXPECT_NE(slurp(icons / "scalable" / "apps" / "corvex.svg").find("<svg"), std::string::npos);
}

// Installs of one build into two prefixes at once (as parallel test runs make them) each get an
// entry naming their own program. Installing again over the same prefixes copies almost nothing,
// which leaves the entry's writing as most of each run.
TEST_F(Installed, InstallsIntoTwoPrefixesAtOnceEachNameTheirOwnProgram) {
  const std::vector<fs::path> prefixes = {dir_ / "first", dir_ / "second"};
  for (int round = 0; round < 12; ++round) {
    std::vector<std::unique_ptr<Child>> installs;
    for (const fs::path& p : prefixes)
      installs.push_back(std::make_unique<Child>(
          std::vector<std::string>{CORVEX_CMAKE, "--install", CORVEX_BUILD_DIR, "--prefix", p.string()}, base_env(),
          p.string() + ".log"));
    for (std::size_t i = 0; i < installs.size(); ++i) {
      ASSERT_EQ(installs[i]->wait(120s), 0) << installs[i]->output();
      const std::string text = slurp(prefixes[i] / "share" / "applications" / "corvex.desktop");
      ASSERT_NE(text.find("\nExec=" + (prefixes[i] / "bin" / "corvex_desktop").string() + " %u\n"), std::string::npos)
          << "round " << round << ":\n" << text;
    }
  }
}

TEST_F(Installed, ALinkOpenedOnTheDesktopReachesTheRunningProgram) {
  fixture_hub_launch::Hub hub;
  ASSERT_TRUE(hub.ok()) << hub.error();
  const std::string link = hub.field("pairingLink");
  ASSERT_EQ(link.rfind("corvex://pair?", 0), 0u) << link;

  // A desktop session's bus with a tray host: the running program takes a second start's request
  // through its tray's instance task.
  PrivateBus bus;
  ASSERT_TRUE(bus.ok()) << "no dbus-daemon (scripts/setup installs it)";
  // Its secret store keeps the token the pairing brings.
  hosts_test::FakeSecretService secrets(bus.address());
  auto tray_host = sdbus::createSessionBusConnection("org.kde.StatusNotifierWatcher");
  auto watcher = sdbus::createObject(*tray_host, "/StatusNotifierWatcher");
  watcher->registerMethod("RegisterStatusNotifierItem")
      .onInterface("org.kde.StatusNotifierWatcher")
      .implementedAs([](const std::string&) {});
  watcher->registerProperty("IsStatusNotifierHostRegistered")
      .onInterface("org.kde.StatusNotifierWatcher")
      .withGetter([] { return true; });
  watcher->finishRegistration();
  tray_host->enterEventLoopAsync();

  // A returning user's program, driven through its test driver, its local hub nowhere.
  fs::create_directories(dir_ / "state" / "corvex");
  std::ofstream(dir_ / "state" / "corvex" / "corvex-desktop.onboarded");
  ASSERT_EQ(mkfifo((dir_ / "driver").c_str(), 0600), 0);
  auto env = base_env();
  for (auto& var : env)
    if (var.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0) var = "DBUS_SESSION_BUS_ADDRESS=" + bus.address();
  env.push_back("CORVEX_URL=http://127.0.0.1:9");
  auto first_env = env;
  first_env.push_back("CX_DRIVER=" + (dir_ / "driver").string());
  Child first({(prefix() / "bin" / "corvex_desktop").string()}, first_env, dir_ / "first.log");
  ASSERT_TRUE(first.started());
  std::ofstream(dir_ / "driver") << "mark ready\n";
  ASSERT_TRUE(first.wait_for_output("MARK ready\n", 60s)) << first.output();

  // A browser or another program opens the link: xdg-open finds the handler's entry and starts
  // what its Exec line says, which hands the link to the running instance and ends.
  env.push_back("WAYLAND_DISPLAY=corvex-test-none");  // xdg-open opens links only on a display
  auto [opened, said] = run({"xdg-open", link}, env);
  EXPECT_EQ(opened, 0) << said;

  // The first instance shows the add-host dialog with the link, and Enter confirms it: the pairing
  // request reaches the link's hub. Enter is pressed until it does, as the hand-off and the dialog
  // take their time on a loaded machine.
  auto log = corvex::remote::Connection::create(corvex::remote::Host::local(hub.url()));
  auto paired = [&] {
    auto answer = log->request("GET", "/__fixture/requests", std::nullopt, std::nullopt);
    auto entries = answer ? json::parse(answer->body) : json::parse("[]");
    if (!entries || !entries->is_array()) return false;
    for (const json::Value& e : entries->as_array()) {
      const json::Value* method = e.find("method");
      const json::Value* target = e.find("target");
      if (method && target && method->is_string() && target->is_string() && method->as_string() == "POST" &&
          target->as_string() == "/api/pair")
        return true;
    }
    return false;
  };
  bool arrived = false;
  for (int attempt = 0; attempt < 60 && !arrived; ++attempt) {
    const std::string mark = "enter " + std::to_string(attempt) + "\n";
    std::ofstream(dir_ / "driver") << "key enter\nmark " << mark;
    ASSERT_TRUE(first.wait_for_output("MARK " + mark, 30s)) << first.output();
    for (int look = 0; look < 10 && !(arrived = paired()); ++look) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(arrived) << first.output();
  bool kept = false;
  for (int look = 0; look < 200 && !kept; ++look) {
    for (const auto& [attributes, secret] : secrets.items())
      kept = kept || (attributes.count("app") && attributes.at("app") == "corvex-desktop" && !secret.empty());
    if (!kept) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(kept) << first.output();

  first.terminate();
  EXPECT_EQ(first.wait(20s), 0) << first.output();
  tray_host->leaveEventLoop();
}

}  // namespace
