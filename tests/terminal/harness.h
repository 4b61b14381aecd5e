#pragma once
// A terminal view on the test platform, connected to the fixture hub's scripted terminals.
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
#include "views/terminal/view.h"

namespace term_test {

using namespace std::chrono_literals;

corvex::test::HubProcess& hub();

inline api::ApiClient client() {
  corvex::remote::Host h;
  h.id = hub().server_id();
  h.name = "Studio";
  h.urls = {hub().url()};
  h.token = hub().token();
  return api::ApiClient(corvex::remote::Connection::create(h));
}

// Messages the client wrote on terminal sockets, and the sockets it opened, in order.
struct Wire {
  std::vector<std::string> messages;
  std::vector<std::string> opens;  // targets
};
// Only the sockets of `pane` count: a socket of an earlier test may still be closing.
inline Wire wire(const std::string& pane) {
  Wire w;
  const std::string path = "/api/panes/" + pane + "/shell";
  json::Value log = hub().requests();
  if (!log.is_array()) return w;
  for (const auto& e : log.as_array()) {
    const auto* p = e.find("path");
    if (!p || !p->is_string() || p->as_string() != path) continue;
    const auto* method = e.find("method");
    if (method && method->is_string() && method->as_string() == "WS") {
      if (const auto* b = e.find("body"); b && b->is_string()) w.messages.push_back(b->as_string());
    } else if (const auto* ws = e.find("websocket"); ws && ws->is_bool() && ws->as_bool()) {
      w.opens.push_back(e.find("target")->as_string());
    }
  }
  return w;
}
// The data of the input messages, in order.
inline std::vector<std::string> inputs(const std::string& pane) {
  std::vector<std::string> out;
  for (const auto& m : wire(pane).messages) {
    auto v = json::parse(m);
    if (v && v->find("type") && v->find("type")->as_string() == "input") out.push_back(v->find("data")->as_string());
  }
  return out;
}
inline std::vector<std::pair<int, int>> resizes(const std::string& pane) {
  std::vector<std::pair<int, int>> out;
  for (const auto& m : wire(pane).messages) {
    auto v = json::parse(m);
    if (v && v->find("type") && v->find("type")->as_string() == "resize")
      out.emplace_back(static_cast<int>(*v->find("cols")->get_u64()), static_cast<int>(*v->find("rows")->get_u64()));
  }
  return out;
}
inline void hub_output(const std::string& key, const std::string& data) {
  json::Value body = json::Value::object({{"key", key}, {"data", data}});
  hub().control("POST", "/__fixture/terminals/output", json::to_text(body));
}
inline void hub_close(int code, const std::string& reason) {
  json::Value body = json::Value::object({{"code", code}, {"reason", reason}});
  hub().control("POST", "/__fixture/terminals/close", json::to_text(body));
}

class TerminalViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The font size file goes to a folder of this run, fresh for each test.
    static const TempFolder folder("term-state");
    const std::string state = folder.path().string();
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    std::filesystem::remove_all(state + "/corvex");
    ASSERT_TRUE(hub().started());
    hub().reset();
    api_ = std::make_unique<api::ApiClient>(client());
  }
  // A view of a pane of this test's own in a window of `size`.
  gui::TestWindow open(gui::Size<gui::Pixels> size = {gui::px(400), gui::px(150)}) {
    pane_ = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    key_ = "panes/" + pane_;
    auto api = *api_;
    auto pane = pane_;
    view_ = views::TerminalView::create(app_, [api, pane](std::uint16_t c, std::uint16_t r) {
      return api.pane_shell_target(pane, c, r);
    });
    gui::WindowOptions o;
    o.bounds = gui::Bounds<gui::Pixels>{{}, size};
    auto w = app_.open_window([this](gui::Window&, gui::App&) { return gui::AnyView(view_); }, o);
    w.window().focus(view_.read(app_).focus_handle());
    w.draw();
    return w;
  }
  // Runs the app (the hub's answers arrive on other threads) until `done` holds.
  template <class F>
  bool wait_for(gui::TestWindow& w, F done, std::chrono::milliseconds limit = 5000ms) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      app_.run_until_parked();
      w.draw();
      if (done()) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  // Lets the hub's answers in for a moment without expecting anything.
  void settle(gui::TestWindow& w, std::chrono::milliseconds d = 150ms) {
    auto until = std::chrono::steady_clock::now() + d;
    while (std::chrono::steady_clock::now() < until) {
      app_.run_until_parked();
      w.draw();
      std::this_thread::sleep_for(5ms);
    }
  }
  std::string row_text(std::size_t row) {
    const auto& t = view_.read(app_).emulator();
    std::string s;
    for (const auto& c : t.viewport_row(row).cells()) term::append_utf8(s, c.ch ? c.ch : U' ');
    return s;
  }
  std::string screen() {
    std::string s;
    for (std::size_t r = 0; r < view_.read(app_).emulator().screen_lines(); ++r) s += row_text(r) + "\n";
    return s;
  }
  bool shows(const std::string& text) { return screen().find(text) != std::string::npos; }
  const views::TerminalView& view() { return view_.read(app_); }
  template <class F>
  void update(F f) {
    view_.update(app_, [&](views::TerminalView& v, gui::Context<views::TerminalView>& cx) { f(v, cx); });
  }

  Wire wire() { return term_test::wire(pane_); }
  std::vector<std::string> inputs() { return term_test::inputs(pane_); }
  std::vector<std::pair<int, int>> resizes() { return term_test::resizes(pane_); }
  void output(const std::string& data) { hub_output(key_, data); }

  std::string pane_, key_;
  gui::TestApp app_;
  std::unique_ptr<api::ApiClient> api_;
  gui::Entity<views::TerminalView> view_;
};

}  // namespace term_test
