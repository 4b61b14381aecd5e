// vttest's screens through a pty into the core, driven by scripted keys and compared with
// screens checked by eye and against xterm's (term/tests/vttest/*.txt). Skipped where vttest is
// not installed.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "term/terminal.h"
#include "test_util.h"

namespace {

using namespace std::chrono_literals;

std::string trim_row(std::string row);

struct Answers : term::Listener {
  int fd = -1;
  void pty_write(std::string_view s) override {
    if (fd >= 0) (void)!::write(fd, s.data(), s.size());
  }
  // The pty follows a switch between 80 and 132 columns, as the terminal view has the hub's do.
  void columns_change(size_t columns) override {
    winsize ws{};
    if (fd < 0 || ::ioctl(fd, TIOCGWINSZ, &ws) != 0) return;
    ws.ws_col = static_cast<unsigned short>(columns);
    (void)::ioctl(fd, TIOCSWINSZ, &ws);
  }
};

class Vttest {
 public:
  Vttest() : listener_(std::make_shared<Answers>()), term_(80, 24, {}, listener_) {
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 24;
    pid_ = ::forkpty(&fd_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      ::setenv("TERM", "vt100", 1);
      ::execlp("vttest", "vttest", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    listener_->fd = fd_;
  }
  ~Vttest() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) ::close(fd_);
  }
  // Rows joined by line feeds (a '|' is screen text here), trailing blanks removed.
  std::string screen() const {
    std::string s;
    for (size_t y = 0; y < term_.screen_lines(); ++y) {
      if (y) s += '\n';
      s += trim_row(term::testing::line_text(term_, int(y)));
    }
    return s;
  }
  // Reads until `text` is on the screen and the program has been quiet for a moment.
  bool wait_for(const std::string& text, std::chrono::milliseconds limit = 5000ms,
                std::chrono::milliseconds quiet = 100ms) {
    auto until = std::chrono::steady_clock::now() + limit;
    auto quiet_since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) {
        char buf[4096];
        ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) return false;
        term_.feed(std::string_view(buf, static_cast<size_t>(n)));
        quiet_since = std::chrono::steady_clock::now();
      } else if (screen().find(text) != std::string::npos && std::chrono::steady_clock::now() - quiet_since > quiet) {
        return true;
      }
    }
    return false;
  }
  void keys(std::string_view k) { (void)!::write(fd_, k.data(), k.size()); }
  const term::Terminal& terminal() const { return term_; }

 private:
  std::shared_ptr<Answers> listener_;
  term::Terminal term_;
  int fd_ = -1;
  pid_t pid_ = -1;
};

// DEC graphics' blank is a no-break space here and a plain one in xterm's print: both count as a
// space; spaces at the end of a row do not count.
std::string trim_row(std::string row) {
  for (size_t at; (at = row.find("\xc2\xa0")) != std::string::npos;) row.replace(at, 2, " ");
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

std::string expected(const std::string& name) {
  std::ifstream in(std::string(TERM_TEST_DIR) + "/vttest/" + name + ".txt");
  std::string line, out;
  for (bool first = true; std::getline(in, line); first = false) out += (first ? "" : "\n") + trim_row(line);
  return out;
}

// The screen as stored: one line per row.
std::string as_file(const std::string& screen) { return screen + "\n"; }

bool have_vttest() { return std::system("command -v vttest >/dev/null 2>&1") == 0; }

}  // namespace

TEST(Vttest, CursorMovementScreens) {
  if (!have_vttest()) GTEST_SKIP() << "vttest is not installed";
  Vttest v;
  ASSERT_TRUE(v.wait_for("Enter choice number")) << v.screen();
  struct Step {
    const char* keys;
    const char* wait;
    const char* name;
  };
  // The 132-column screens: vttest allows the switch (mode 40), the pty follows the terminal.
  const Step steps[] = {
      {"1\r", "Push <RETURN>", "cursor-1-frame"},
      {"\r", "Push <RETURN>", "cursor-2-frame-132"},
      {"\r", "Test of autowrap", "cursor-3-autowrap"},
      {"\r", "Test of autowrap", "cursor-4-autowrap-132"},
      {"\r", "four identical lines", "cursor-5-leading-zeros"},
  };
  for (const auto& s : steps) {
    v.keys(s.keys);
    ASSERT_TRUE(v.wait_for(s.wait)) << s.wait << "\n" << as_file(v.screen());
    if (!s.name) continue;
    if (std::getenv("VTTEST_RECORD")) {
      std::ofstream(std::string(TERM_TEST_DIR) + "/vttest/" + s.name + ".txt") << as_file(v.screen());
      continue;
    }
    EXPECT_EQ(v.screen(), expected(s.name)) << s.name << "\n" << as_file(v.screen());
    EXPECT_EQ(v.terminal().check_consistency(), "") << s.name;
  }
}

// Menus whose 80-column screens were recorded in xterm (menu 9 for its eighth test only). m2-6, m2-8, m2-10 and m2-11 were checked by
// eye instead (with origin mode on, xterm's print of the screen starts at the scroll region), and
// so were the 132-column screens m2-2, m2-4 and m8-7. Each step is one key sequence, then the
// screen once quiet.
TEST(Vttest, MenuScreensMatchXterm) {
  if (!have_vttest()) GTEST_SKIP() << "vttest is not installed";
  struct Menu {
    const char* name;
    const char* first;
    int steps;
    const char* second = "\r";  // the keys of the step after the first
  };
  // Menu 9's eighth test sets a long line double-width and back: its right half must come back.
  for (const Menu& m : {Menu{"m8", "8\r", 8}, Menu{"m2", "2\r", 14}, Menu{"m3", "3\r", 2, "8\r"},
                        Menu{"m9", "9\r", 4, "8\r"}}) {
    Vttest v;
    ASSERT_TRUE(v.wait_for("Enter choice number")) << v.screen();
    for (int i = 0; i < m.steps; ++i) {
      v.keys(i == 0 ? m.first : i == 1 || std::string(m.name) == "m3" ? m.second : "\r");
      ASSERT_TRUE(v.wait_for("", 8000ms, 600ms)) << m.name << " " << i;
      std::string name = std::string(m.name) + "-" + std::to_string(i);
      if (const char* dir = std::getenv("VTTEST_RECORD_DIR")) {
        std::ofstream(std::string(dir) + "/ours-" + name + ".txt") << as_file(v.screen());
        continue;
      }
      std::ifstream present(std::string(TERM_TEST_DIR) + "/vttest/" + name + ".txt");
      if (!present) continue;  // a screen not kept
      EXPECT_EQ(v.screen(), expected(name)) << name << "\n" << as_file(v.screen());
    }
  }
}
