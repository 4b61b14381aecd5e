// A new agent pane on the demo hub: the pane clears its screen before the program's repaint, and
// the demo's agent, like a terminal agent, draws its screen again for the pane's size.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "../remote/hub_process.h"
#include "../support/test_files.h"
#include "api/client.h"
#include "gui/test_platform.h"
#include "json/json.h"
#include "remote/connection.h"
#include "term/terminal.h"
#include "views/terminal/view.h"

namespace {

using namespace std::chrono_literals;

corvex::test::HubProcess& demo_hub() {
  static auto* process = new corvex::test::HubProcess({"--demo"});
  return *process;
}

class DemoAgentPane : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    ASSERT_TRUE(demo_hub().started());
    demo_hub().reset();
  }
  void TearDown() override {
    view_ = {};
    app_.run_until_parked();
    std::filesystem::remove_all(state);
  }
  std::string screen() {
    const auto& t = view_.read(app_).emulator();
    std::string s;
    for (std::size_t r = 0; r < t.screen_lines(); ++r) {
      for (const auto& c : t.viewport_row(r).cells()) term::append_utf8(s, c.ch ? c.ch : U' ');
      s += "\n";
    }
    return s;
  }
  bool shows(const std::string& text) { return screen().find(text) != std::string::npos; }
  template <class F>
  bool wait_for(gui::TestWindow& w, F done, std::chrono::milliseconds limit = 8000ms) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      app_.run_until_parked();
      w.draw();
      if (done()) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  TempFolder folder_{"term-demo"};
  std::string state = folder_.path().string();
  gui::TestApp app_;
  gui::Entity<views::TerminalView> view_;
};

TEST_F(DemoAgentPane, ANewAgentPaneShowsTheAgentsScreenAfterItsRepaint) {
  // The user starts an agent in a space: a tab whose pane shows the agent's terminal.
  auto made = json::parse(demo_hub().control("POST", "/api/spaces/s-notes/tabs", R"({"kind": "agent", "agent": {}})"));
  ASSERT_TRUE(made && made->find("panes"));
  const std::string conversation = (*made->find("panes")->as_array().begin()).find("conversationId")->as_string();
  corvex::remote::Host h;
  h.id = demo_hub().server_id();
  h.name = "Studio";
  h.urls = {demo_hub().url()};
  api::ApiClient api(corvex::remote::Connection::create(h));
  view_ = views::TerminalView::create(app_, [api, conversation](std::uint16_t c, std::uint16_t r) {
    return api.conversation_terminal_target(conversation, c, r);
  });
  // As the workbench's pane grid makes it.
  view_.update(app_, [](views::TerminalView& v, auto&) { v.clear_before_repaint = true; });
  gui::WindowOptions o;
  o.bounds = gui::Bounds<gui::Pixels>{{}, {gui::px(500), gui::px(200)}};
  auto w = app_.open_window([this](gui::Window&, gui::App&) { return gui::AnyView(view_); }, o);
  w.draw();
  ASSERT_TRUE(wait_for(w, [&] { return shows("Type a task"); })) << screen();

  // The size synchronisation clears the screen and nudges the pty; the agent draws it again.
  app_.advance_clock(300ms);
  app_.run_until_parked();
  app_.advance_clock(60ms);
  EXPECT_TRUE(wait_for(w, [&] { return shows("Type a task") && shows("demo agent in"); })) << screen();
  // It was cleared: the pty was nudged to another size and back. The hub logs a message once it
  // has handled it, which may come after the screen it caused.
  auto resizes = [] {
    std::size_t n = 0;
    auto log = demo_hub().requests();
    for (const auto& e : log.as_array())
      if (const auto* m = e.find("method"); m && m->as_string() == "WS")
        if (const auto* b = e.find("body"); b && b->is_string() && b->as_string().find("\"resize\"") != std::string::npos) ++n;
    return n;
  };
  wait_for(w, [&] { return resizes() >= 2; }, 2000ms);
  EXPECT_EQ(resizes(), 2u);
}

}  // namespace
