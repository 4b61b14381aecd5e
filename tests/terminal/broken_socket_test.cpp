// A hub that breaks the terminal socket's protocol and then holds the connection: the pane shows
// that it is reconnecting as soon as the client has sent its close, not when TCP gives out, and
// tells the user that what they type meanwhile is not sent.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "../remote/hostile.h"
#include "../support/scene_text.h"
#include "api/client.h"
#include "gui/test_platform.h"
#include "remote/connection.h"
#include "views/terminal/view.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace peer = corvex::test::ws_peer;
using corvex::test::LoopbackServer;

TEST(TerminalBrokenSocket, ThePaneShowsTheDropWithinASecondOfTheBadFrame) {
  std::string huge = "\x82\x7f";  // a binary frame announcing 2^62 bytes
  huge += std::string("\x40\0\0\0\0\0\0\0", 8);
  const struct {
    const char* name;
    std::string frame;
  } cases[] = {
      {"a frame announcing 2^62 bytes", huge},
      {"a masked frame", std::string("\x81\x81" "abcd" "\x19", 7)},
  };
  for (const auto& c : cases) {
    std::atomic<bool> go{false};
    std::atomic<int> close_code{0};
    std::atomic<Clock::rep> bad_at{0};
    LoopbackServer server([&](int fd) {
      if (!peer::upgrade(fd)) return;
      LoopbackServer::send_all(fd, peer::frame(0x81, "$ hello"));
      while (!go) std::this_thread::sleep_for(5ms);
      bad_at = Clock::now().time_since_epoch().count();
      LoopbackServer::send_all(fd, c.frame);
      // Holds the connection: reads on until the client drops it.
      std::string buf;
      while (auto f = peer::read_frame(fd, buf, 10s))
        if (f->opcode == 8) close_code = peer::close_code(*f);
    });
    corvex::remote::Host h;
    h.id = "local";  // straight to its address, no probe first
    h.urls = {server.url()};
    auto connection = corvex::remote::Connection::create(h);

    gui::TestApp app;
    auto view = views::TerminalView::create(app, [connection](std::uint16_t cols, std::uint16_t rows) {
      return api::ShellTarget{connection,
                              "/api/panes/p/shell?cols=" + std::to_string(cols) + "&rows=" + std::to_string(rows)};
    });
    gui::WindowOptions o;
    o.bounds = gui::Bounds<gui::Pixels>{{}, {gui::px(400), gui::px(150)}};
    auto w = app.open_window([&](gui::Window&, gui::App&) { return gui::AnyView(view); }, o);
    w.window().focus(view.read(app).focus_handle());
    w.draw();
    auto wait_for = [&](auto done, std::chrono::milliseconds limit) {
      for (auto until = Clock::now() + limit; Clock::now() < until; std::this_thread::sleep_for(5ms)) {
        app.run_until_parked();
        w.draw();
        if (done()) return true;
      }
      return false;
    };
    auto first_row = [&] {
      std::string s;
      for (const auto& cell : view.read(app).emulator().viewport_row(0).cells()) s += char(cell.ch ? cell.ch : ' ');
      return s;
    };
    ASSERT_TRUE(wait_for([&] { return first_row().find("$ hello") != std::string::npos; }, 5s))
        << c.name;
    EXPECT_FALSE(w.bounds_of("terminal-reconnecting")) << c.name;

    go = true;
    ASSERT_TRUE(wait_for([&] { return w.bounds_of("terminal-reconnecting").has_value(); }, 5s)) << c.name;
    auto took = Clock::now() - Clock::time_point(Clock::duration(bad_at.load()));
    EXPECT_LT(took, 1s) << c.name;
    EXPECT_NE(close_code, 0) << c.name << ": the client sent no close";
    // Clear of the first row's text, and what is typed now is said to go nowhere.
    auto badge = *w.bounds_of("terminal-reconnecting");
    EXPECT_LT(badge.origin.y.value, 20.f) << c.name;
    EXPECT_EQ(no_spaces(scene_text(w, "terminal-reconnecting")), "Reconnecting") << c.name;
    w.simulate_input("ls");
    EXPECT_EQ(no_spaces(scene_text(w, "terminal-reconnecting")), "Reconnectingkeystypednowarenotsent") << c.name;
  }
}

}  // namespace
