// The program end to end: started headless with a private runtime folder, state folder and
// session bus, driven through the test driver's pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sdbus-c++/sdbus-c++.h>
#include <sstream>
#include <thread>

#include "../hosts/fake_secret_service.h"
#include "../hub/launch.h"
#include "../support/private_bus.h"
#include "remote/connection.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path program_path() {
  // Goes up two levels from the running test binary: /b/tests/run gives /b/src/corvex_desktop.
  fs::path self = fs::read_symlink("/proc/self/exe");
  return self.parent_path().parent_path() / "src" / "corvex_desktop";
}

// One run of the program with its standard error collected.
class Program {
 public:
  Program(std::map<std::string, std::string> env, std::vector<std::string> args = {}) {
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
      std::string var(*e);
      std::string name = var.substr(0, var.find('='));
      // The child inherits the test's environment except for names that env sets, which would
      // otherwise appear twice, and settings that would tie it to the user's own session. rfind
      // with position 0 is a prefix test, so all CX_ variables are dropped.
      if (!env.count(name) && name.rfind("CX_", 0) != 0 && name != "XDG_RUNTIME_DIR" && name != "XDG_STATE_HOME")
        vars.push_back(var);
    }
    for (auto& [k, v] : env) vars.push_back(k + "=" + v);
    std::vector<char*> envp;
    // The pointers refer to the strings inside vars, so vars must be complete by now; a later
    // push_back could move them. The same holds for argv_s and argv.
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string exe = program_path().string();
    std::vector<std::string> argv_s = {exe};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);

    int err[2];
    EXPECT_EQ(pipe(err), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard error becomes the pipe's write end, and the child drops the read end
    // that belongs to the test.
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    EXPECT_EQ(posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The test's own copy of the write end must go, or read would never report the end of the
    // stream and the join in the destructor would hang.
    close(err[1]);
    // Reading from the start keeps the pipe from filling up, which would block the program in the
    // middle of a write.
    reader_ = std::thread([this, fd = err[0]] {
      char buffer[512];
      ssize_t n;
      while ((n = read(fd, buffer, sizeof(buffer))) > 0) {
        std::lock_guard guard(lock_);
        stderr_.append(buffer, static_cast<std::size_t>(n));
      }
      close(fd);
    });
  }
  ~Program() {
    // The kill comes before the join because the reader ends only when the program's end of the
    // pipe closes. A program already reaped is left alone, since its process id may belong to
    // another process by then.
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (reader_.joinable()) reader_.join();
  }

  // Asks the program to end as a desktop session does at log-out.
  void terminate() { kill(pid_, SIGTERM); }

  std::string err() {
    std::lock_guard guard(lock_);
    return stderr_;
  }
  bool wait_for_text(const std::string& text, std::chrono::milliseconds limit = 20s) {
    // The search covers everything collected since the start, so text that was printed earlier
    // matches at once. Tests therefore use a different mark for each point they wait for.
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      if (err().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  // The exit status, or none when it is still running after `limit`.
  std::optional<int> wait_exit(std::chrono::milliseconds limit = 20s) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      // Success also reaps the child, so a status can be had only once; a later call finds no
      // child and returns none at its limit.
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        // Death by a signal is reported as in a shell, such as 128 + 15 = 143 for SIGTERM. An
        // expected 0 after terminate() thus means that the program handled the signal and ended by
        // itself.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
  // Set once waitpid has collected the status; from then on pid_ must not be signalled or waited
  // for.
  bool exited_ = false;
  std::thread reader_;
  std::mutex lock_;
  std::string stderr_;
};

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(program_path())) GTEST_SKIP() << "no program at " << program_path();
    dir_ = fs::temp_directory_path() / ("corvex-program-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "runtime");
    fs::permissions(dir_ / "runtime", fs::perms::owner_all);
    fs::create_directories(dir_ / "state");
    // The pipe has to exist before the program starts, because CX_DRIVER names it.
    ASSERT_EQ(mkfifo((dir_ / "driver").c_str(), 0600), 0);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The bus is left to the caller: a path where nothing listens gives a session without a bus, a
  // private bus gives one where a tray can register.
  std::map<std::string, std::string> env(const std::string& bus) {
    return {{"SDL_VIDEODRIVER", "offscreen"},
            {"XDG_RUNTIME_DIR", (dir_ / "runtime").string()},
            {"XDG_STATE_HOME", (dir_ / "state").string()},
            {"DBUS_SESSION_BUS_ADDRESS", bus},
            {"CX_DRIVER", (dir_ / "driver").string()}};
  }
  // Opening a named pipe for writing blocks until a reader has it open, so the program must be
  // started first. The temporary stream closes at the end of the statement, which flushes the
  // lines.
  void drive(const std::string& lines) { std::ofstream(dir_ / "driver") << lines; }

  fs::path dir_;
};

TEST_F(ProgramTest, StartsDrivesHandsOffAndQuits) {
  Program first(env("unix:path=" + (dir_ / "no-bus").string()));
  drive("mark ready\nclick 10 10\ntype Hi\nmark\n");
  ASSERT_TRUE(first.wait_for_text("MARK ready\n")) << first.err();
  // The bare mark comes after the click and the typing, so its line shows that the driver got past
  // both. "MARK ready" cannot match here, as the line feed must follow the blank directly.
  ASSERT_TRUE(first.wait_for_text("MARK \n")) << first.err();
  EXPECT_NE(first.err().find("no tray icon: D-Bus connection error: "), std::string::npos) << first.err();
  EXPECT_TRUE(fs::exists(dir_ / "runtime" / "corvex-desktop.sock"));

  // A second start hands its line to the first and ends at once, without a window.
  auto e = env("unix:path=" + (dir_ / "no-bus").string());
  // The pipe belongs to the first run; a second reader on it could take lines meant for the first.
  e.erase("CX_DRIVER");
  Program second(e, {"CORVEX://pair?x=1"});
  EXPECT_EQ(second.wait_exit(10s), 0) << second.err();

  first.terminate();
  EXPECT_EQ(first.wait_exit(), 0) << first.err();
}

TEST_F(ProgramTest, FreeStandingInstancesRunSideBySideWithoutASocket) {
  auto e = env("unix:path=" + (dir_ / "no-bus").string());
  // An app id of its own makes both runs non-primary, which is why neither a socket nor a tray is
  // expected below.
  e["CX_APP_ID"] = "side";
  Program one(e);
  ASSERT_EQ(mkfifo((dir_ / "driver2").c_str(), 0600), 0);
  // Two readers on one pipe would share out the lines between them, so the second run gets its
  // own.
  e["CX_DRIVER"] = (dir_ / "driver2").string();
  Program two(e);
  drive("mark one\n");
  std::ofstream(dir_ / "driver2") << "mark two\n";
  ASSERT_TRUE(one.wait_for_text("MARK one\n")) << one.err();
  ASSERT_TRUE(two.wait_for_text("MARK two\n")) << two.err();
  EXPECT_EQ(one.err().find("no tray icon"), std::string::npos);  // no tray is tried
  EXPECT_FALSE(fs::exists(dir_ / "runtime" / "side.sock"));
  one.terminate();
  two.terminate();
  EXPECT_EQ(one.wait_exit(), 0) << one.err();
  EXPECT_EQ(two.wait_exit(), 0) << two.err();
}

TEST_F(ProgramTest, TrayQuitEndsTheProgramWhileItsWindowIsOpen) {
  PrivateBus bus;
  if (!bus.ok()) GTEST_SKIP() << "no dbus-daemon";
  // The test plays the desktop's watcher. It must own this name before the program starts, or the
  // tray would find nobody to register with.
  auto watcher_bus = sdbus::createSessionBusConnection("org.kde.StatusNotifierWatcher");
  std::mutex lock;
  std::vector<std::string> items;
  auto watcher = sdbus::createObject(*watcher_bus, "/StatusNotifierWatcher");
  watcher->registerMethod("RegisterStatusNotifierItem")
      .onInterface("org.kde.StatusNotifierWatcher")
      .implementedAs([&](const std::string& s) {
        // The handler runs on the bus's event loop thread while the test reads items on its own,
        // hence the lock.
        std::lock_guard guard(lock);
        items.push_back(s);
      });
  watcher->registerProperty("IsStatusNotifierHostRegistered").onInterface("org.kde.StatusNotifierWatcher").withGetter([] {
    return true;
  });
  watcher->finishRegistration();
  watcher_bus->enterEventLoopAsync();

  Program program(env(bus.address()));
  drive("mark up\n");
  ASSERT_TRUE(program.wait_for_text("MARK up\n")) << program.err();
  EXPECT_EQ(program.err().find("no tray icon"), std::string::npos) << program.err();
  std::string service;
  {
    std::lock_guard guard(lock);
    ASSERT_EQ(items.size(), 1u);
    service = items[0];
  }
  auto client = sdbus::createSessionBusConnection();
  auto menu = sdbus::createProxy(*client, service, "/MenuBar");
  // The arguments are the entry's id, the event, its data and a time stamp. Entry 3 is the one
  // that quits, and no signal is sent, so the exit below is the menu's doing.
  menu->callMethod("Event")
      .onInterface("com.canonical.dbusmenu")
      .withArguments(std::int32_t(3), std::string("clicked"), sdbus::Variant(std::int32_t(0)), std::uint32_t(0));
  EXPECT_EQ(program.wait_exit(), 0) << program.err();
  // Stops the loop while lock and items still exist, since the handler holds references to them.
  watcher_bus->leaveEventLoop();
}

TEST_F(ProgramTest, ALinkGivenToAFirstStartOpensTheAddHostDialog) {
  fixture_hub_launch::Hub hub({"--no-token", "--pair-token", "paired-token"});
  ASSERT_TRUE(hub.ok()) << hub.error();
  // A session with a secret store, where the token the pairing brings is kept.
  PrivateBus bus;
  if (!bus.ok()) GTEST_SKIP() << "no dbus-daemon";
  hosts_test::FakeSecretService secrets(bus.address());
  auto e = env(bus.address());
  e["CX_APP_ID"] = "first";
  // The hub's address is passed to the program in the link alone, so a pairing that reaches the
  // hub must have come through the dialog.
  e["CORVEX_URL"] = "http://127.0.0.1:9";
  // No onboarding marker and no session file: a first start, whose welcome is shown. The dialog
  // opens over it with the link in it, so Enter pairs with the hub the link names.
  std::string url;
  for (char c : hub.url()) url += c == ':' ? std::string("%3A") : c == '/' ? std::string("%2F") : std::string(1, c);
  Program program(e, {"--ignored", "corvex://pair?v=1&url=" + url + "&code=FX7H2B9K4M"});
  // The wait gives the dialog time to open before Enter is pressed. The mark tells that the key
  // was sent, not that the pairing is done, so the results are polled for below.
  drive("wait 2000\nkey enter\nmark entered\n");
  ASSERT_TRUE(program.wait_for_text("MARK entered\n")) << program.err();
  // The hub lists the device once the pairing reached it, and its token is in the store.
  auto control = corvex::remote::Connection::create(corvex::remote::Host::local(hub.url()));
  bool paired = false;
  // Up to 200 tries with 50 ms between them, about ten seconds plus the time of the requests.
  for (int i = 0; i < 200 && !paired; ++i) {
    auto answer = control->request("GET", "/__fixture/pairing", std::nullopt, std::nullopt);
    paired = answer && answer->body.find("deviceName") != std::string::npos;
    if (!paired) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(paired) << program.err();
  bool kept = false;
  for (int i = 0; i < 200 && !kept; ++i) {
    // The secret must be the token the hub was started with and must be filed under this run's app
    // id, "first".
    for (const auto& [attributes, secret] : secrets.items())
      kept = kept || (attributes.count("app") && attributes.at("app") == "first" && secret == "paired-token");
    if (!kept) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(kept) << program.err();
  program.terminate();
  EXPECT_EQ(program.wait_exit(), 0) << program.err();
}

}  // namespace
