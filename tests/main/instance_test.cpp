/*
 * Checks how a second start of the program passes one line of text to the first over a Unix
 * socket, along with the parsing of that line, the search for a link in the arguments and the
 * environment switches. The socket tests share a fixture that points XDG_RUNTIME_DIR at a fresh
 * folder. The first hand_off for a name becomes the listener and feeds its channel; later ones
 * connect to it, and the test polls the first channel's receiver for the parsed message.
 * Environment variables belong to the whole process, so they are unset again at the end.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "state/app/instance.h"
#include "state/app/launch.h"
#include "main/single_instance.h"

namespace {

namespace fs = std::filesystem;
using instance::InstanceMessage;
using namespace std::chrono_literals;

// Blanks around the words are dropped, but the keyword is matched in its exact case, so "Show"
// gives nothing. The link keeps its case, and "pair" without a link is no message at all.
TEST(InstanceMessageParse, Lines) {
  struct Case {
    const char* line;
    std::optional<InstanceMessage> message;
  };
  const Case cases[] = {
      {"show\n", instance::Show{}},
      {"  show \t\n", instance::Show{}},
      {"Show\n", std::nullopt},
      {"pair   corvex://pair?k=1\n", instance::Pair{"corvex://pair?k=1"}},
      {"pair CORVEX://X", instance::Pair{"CORVEX://X"}},
      {"pair\n", std::nullopt},
      {"pair \n", std::nullopt},
      {"quit\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(InstanceMessage::parse(c.line), c.message) << c.line;
  EXPECT_EQ(instance::request_line(std::nullopt), "show");
  EXPECT_EQ(instance::request_line(" corvex://a \n"), "pair corvex://a");
}

TEST(DeepLink, FirstArgumentWithTheSchemeInAnyCase) {
  // The first of two links wins, and it comes back as typed although its scheme was matched
  // without regard to case.
  const char* args[] = {"corvex_desktop", "--flag", "CORVEX://Pair?Key=AB", "corvex://second"};
  EXPECT_EQ(launch::find_deep_link(args), "CORVEX://Pair?Key=AB");
  const char* none[] = {"corvex_desktop", "corvex", "http://x"};
  EXPECT_EQ(launch::find_deep_link(none), std::nullopt);
  const char* name_only[] = {"corvex:program"};
  EXPECT_EQ(launch::find_deep_link(name_only), std::nullopt);
}

TEST(LaunchEnvironment, SwitchesAreOnOnlyForOne) {
  auto start = std::chrono::steady_clock::now();
  // Just the exact text "1" switches timing on; a leading zero or a trailing blank is enough to
  // leave it off.
  for (const char* value : {"true", "01", "", "1 "}) {
    setenv("CX_TIMING", value, 1);
    EXPECT_FALSE(launch::read_launch_options(start).started_at) << value;
  }
  setenv("CX_TIMING", "1", 1);
  EXPECT_EQ(launch::read_launch_options(start).started_at, start);
  unsetenv("CX_TIMING");

  // The bytes 0xff and 0xfe never occur in UTF-8, so this value is treated as if the variable were
  // unset.
  setenv("CX_WORKSPACE", "\xff\xfe", 1);
  EXPECT_FALSE(launch::read_launch_options(start).workspace);
  unsetenv("CX_WORKSPACE");

  // No app id means primary and a foreign id means not primary, but CX_TRAY=1 makes even an
  // instance with its own id primary again.
  unsetenv("CX_APP_ID");
  EXPECT_TRUE(launch::is_primary_instance());
  setenv("CX_APP_ID", "other", 1);
  EXPECT_FALSE(launch::is_primary_instance());
  setenv("CX_TRAY", "1", 1);
  EXPECT_TRUE(launch::is_primary_instance());
  unsetenv("CX_TRAY");
  unsetenv("CX_APP_ID");
}

class SocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run in parallel apart. Clearing the folder
    // first removes socket files left by an earlier run that had the same process id.
    dir_ = fs::temp_directory_path() / ("corvex-instance-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(dir_);
  }

  // A raw client of the socket, sending exactly `bytes`.
  int connect_raw(const std::string& app) {
    // Going round hand_off lets a test choose the exact bytes and the moment the stream ends. The
    // caller owns the returned descriptor and must close it.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string p = (dir_ / (app + ".sock")).string();
    std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    return fd;
  }

  // Waits for the next message on the receiving end, for up to a second.
  std::optional<InstanceMessage> next(instance::InstanceReceiver& rx, std::chrono::milliseconds limit = 1000ms) {
    // try_recv does not block while the listener works on another thread, hence the polling every
    // 5 ms.
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      if (auto m = rx.try_recv()) return m;
      std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
  }

  fs::path dir_;
};

TEST_F(SocketTest, SecondStartHandsItsLineToTheFirst) {
  auto [tx, rx] = gui::channel<InstanceMessage>();
  // With nobody listening yet, this call binds the socket itself. Its own "show" is not put on the
  // channel: the first message read from rx below is the pair.
  EXPECT_EQ(single_instance::hand_off("app1", "show", tx), single_instance::Outcome::Listening);
  EXPECT_TRUE(fs::exists(dir_ / "app1.sock"));

  // A channel of its own for the second start shows that the line travels through the socket to rx
  // and not through the sender passed here.
  auto [tx2, rx2] = gui::channel<InstanceMessage>();
  EXPECT_EQ(single_instance::hand_off("app1", instance::request_line("CORVEX://Pair?k=1"), tx2),
            single_instance::Outcome::HandedOver);
  EXPECT_EQ(next(rx), InstanceMessage(instance::Pair{"CORVEX://Pair?k=1"}));
  EXPECT_EQ(single_instance::hand_off("app1", "show", tx2), single_instance::Outcome::HandedOver);
  EXPECT_EQ(next(rx), InstanceMessage(instance::Show{}));
}

TEST_F(SocketTest, LinesWithoutLineFeedAndSecondLines) {
  auto [tx, rx] = gui::channel<InstanceMessage>();
  ASSERT_EQ(single_instance::hand_off("app2", "show", tx), single_instance::Outcome::Listening);

  int a = connect_raw("app2");
  ASSERT_EQ(write(a, "show", 4), 4);  // ends at the end of the stream
  close(a);
  EXPECT_EQ(next(rx), InstanceMessage(instance::Show{}));

  int b = connect_raw("app2");
  std::string two = "pair corvex://one\nshow\n";
  ASSERT_EQ(write(b, two.data(), two.size()), static_cast<ssize_t>(two.size()));
  close(b);
  EXPECT_EQ(next(rx), InstanceMessage(instance::Pair{"corvex://one"}));
  // Silence is the expected result, so the full limit is always spent here; 200 ms keeps that
  // short.
  EXPECT_EQ(next(rx, 200ms), std::nullopt);  // the second line is never read
}

TEST_F(SocketTest, ASilentConnectionDoesNotBlockTheNextOne) {
  auto [tx, rx] = gui::channel<InstanceMessage>();
  ASSERT_EQ(single_instance::hand_off("app3", "show", tx), single_instance::Outcome::Listening);
  int silent = connect_raw("app3");
  ASSERT_EQ(write(silent, "sh", 2), 2);  // and then nothing, connection left open

  // The silent client is still open at this point, so the complete line arrives while the listener
  // may be waiting for the rest of "sh".
  int c = connect_raw("app3");
  ASSERT_EQ(write(c, "show\n", 5), 5);
  close(c);
  auto waited = std::chrono::steady_clock::now();
  // The limit includes one full read timeout, so a listener that serves connections in turn, and
  // must first give up on the silent one, still passes.
  EXPECT_EQ(next(rx, single_instance::kReadTimeout + 1500ms), InstanceMessage(instance::Show{}));
  EXPECT_LT(std::chrono::steady_clock::now() - waited, single_instance::kReadTimeout + 1500ms);
  close(silent);

  int big = connect_raw("app3");
  // The line is kMaxLine + 6 bytes long: five for "pair ", one for the line feed. It must be
  // dropped whole, since a line cut to size would still parse as a pair.
  std::string huge = "pair " + std::string(single_instance::kMaxLine, 'x') + "\n";
  (void)!write(big, huge.data(), huge.size());
  close(big);
  EXPECT_EQ(next(rx, 300ms), std::nullopt);
}

TEST_F(SocketTest, AStaleSocketFileIsReplaced) {
  // A socket bound and abandoned by an instance that crashed: nobody listens on it.
  int stale = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string p = (dir_ / "app4.sock").string();
  std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
  // bind creates the file and close does not remove it, so the path exists while a connect to it
  // is refused.
  ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  close(stale);
  ASSERT_TRUE(fs::exists(p));

  auto [tx, rx] = gui::channel<InstanceMessage>();
  EXPECT_EQ(single_instance::hand_off("app4", "show", tx), single_instance::Outcome::Listening);
  auto [tx2, rx2] = gui::channel<InstanceMessage>();
  // Listening alone would not prove that the new socket works, so another start has to reach it.
  EXPECT_EQ(single_instance::hand_off("app4", "show", tx2), single_instance::Outcome::HandedOver);
  EXPECT_EQ(next(rx), InstanceMessage(instance::Show{}));
}

TEST_F(SocketTest, AfterTheReceiverIsGoneLinesReachNobody) {
  auto [tx, rx] = gui::channel<InstanceMessage>();
  // Moving rx into the object in the inner block destroys the receiver at the closing brace, after
  // which the listener's sends have no receiver.
  ASSERT_EQ(single_instance::hand_off("app5", "show", tx), single_instance::Outcome::Listening);
  { instance::InstanceReceiver gone = std::move(rx); }
  auto [tx2, rx2] = gui::channel<InstanceMessage>();
  // HandedOver reports that the line went to the listener, not that anyone took the message.
  EXPECT_EQ(single_instance::hand_off("app5", "show", tx2), single_instance::Outcome::HandedOver);
  // The listener keeps serving: a later start still connects and hands over.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(single_instance::hand_off("app5", "show", tx2), single_instance::Outcome::HandedOver);
}

TEST_F(SocketTest, UnusablePathsLeaveNoListener) {
  auto [tx, rx] = gui::channel<InstanceMessage>();
  setenv("XDG_RUNTIME_DIR", (dir_ / "missing").c_str(), 1);
  EXPECT_EQ(single_instance::hand_off("app6", "show", tx), single_instance::Outcome::NoListener);
  // The good folder is put back so that the length of the name is the one reason left for failure:
  // 120 letters plus ".sock" are 125 bytes, more than the 108 that sun_path holds on Linux.
  setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  EXPECT_EQ(single_instance::hand_off(std::string(120, 'a'), "show", tx), single_instance::Outcome::NoListener);
}

TEST(SocketPath, WithoutARuntimeFolderUsesAPrivateFolder) {
  unsetenv("XDG_RUNTIME_DIR");
  // A temporary folder of the test's own, so that the real per-user folder is left alone.
  fs::path tmp = fs::temp_directory_path() / ("corvex-socket-path-" + std::to_string(getpid()));
  fs::create_directories(tmp);
  setenv("TMPDIR", tmp.c_str(), 1);
  auto path = single_instance::socket_path("corvex-desktop");
  ASSERT_TRUE(path);
  EXPECT_EQ(path->filename(), "corvex-desktop.sock");
  struct stat st {};
  // lstat does not follow links, so a symbolic link in the folder's place would fail the S_ISDIR
  // check.
  ASSERT_EQ(lstat(path->parent_path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, geteuid());

  // A folder that others can enter is refused rather than used.
  chmod(path->parent_path().c_str(), 0777);
  EXPECT_FALSE(single_instance::socket_path("corvex-desktop"));
  chmod(path->parent_path().c_str(), 0700);
  // With a runtime folder set, the path is simply that folder, the name and ".sock"; the private
  // folder plays no part.
  setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
  EXPECT_EQ(single_instance::socket_path("x"), fs::path("/run/user/1000/x.sock"));
  unsetenv("XDG_RUNTIME_DIR");
  unsetenv("TMPDIR");
  fs::remove_all(tmp);
}

}  // namespace
