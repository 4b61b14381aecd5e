#pragma once
// One demo fixture hub per test program, a test app with a kit root window, and a sidebar on it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../remote/hub_process.h"
#include "../support/test_files.h"
#include "gui/test_platform.h"
#include "json/json.h"
#include "kit/root.h"
#include "remote/connection.h"
#include "views/sidebar/state.h"

namespace sidebar_test {

corvex::test::HubProcess& hub();
// The state folder of this test program (XDG_STATE_HOME points into it).
const std::filesystem::path& state_dir();

struct Blank {
  gui::AnyElement render(gui::Window&, gui::Context<Blank>&) { return gui::div(); }
};

// One request of the hub's log.
struct Seen {
  std::string method;
  std::string path;
  json::Value query;
  std::string body;
};

class SidebarTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  static corvex::remote::Host host();
  static api::ApiClient client() { return api::ApiClient(corvex::remote::Connection::create(host())); }

  // Builds the sidebar (its tasks start at once) and lets its first loads finish.
  gui::Entity<sidebar::Sidebar>& start(std::optional<std::string> workspace = std::string("w-demo"),
                                       std::optional<sidebar::PendingOpen> pending = std::nullopt, bool settle = true);

  // Runs `f` inside the sidebar's update, in the test window.
  void with_sidebar(const std::function<void(sidebar::Sidebar&, gui::Window&, gui::Context<sidebar::Sidebar>&)>& f);
  const sidebar::Sidebar& read() { return sidebar->read(t.app()); }

  // Requests the hub saw since the last clear, with this method and path (without the query).
  std::vector<Seen> seen(const std::string& method, const std::string& path);
  std::size_t count(const std::string& method, const std::string& path) { return seen(method, path).size(); }
  void clear_log() { hub().control("DELETE", "/__fixture/requests"); }
  void route(const std::string& json) { hub().add_route(json); }

  // Runs `f` on a helper thread as soon as the hub has received the request (matched by method,
  // path and, when given, the workspace query); the test app keeps running meanwhile. The
  // request it waits for should be held by the hub (a route with "delayMs") long enough for this.
  void when_requested(const std::string& method, const std::string& path, std::optional<std::string> workspace,
                      std::function<void()> f);
  // The same, but `f` runs on the main thread (posted into the running test app).
  void on_main_when_requested(const std::string& method, const std::string& path, std::optional<std::string> workspace,
                              std::function<void(gui::App&)> f);
  void join_helpers();

  std::vector<std::string> notices();

  gui::TestApp t;
  std::optional<gui::Entity<kit::Root>> root;
  std::optional<gui::TestWindow> window;
  std::optional<gui::Entity<sidebar::Sidebar>> sidebar;
  std::vector<sidebar::SidebarEvent> events;
  std::vector<gui::Subscription> subscriptions;
  // What the confirm dialog was asked, and how to answer it.
  std::vector<sidebar::Confirmation> questions;
  std::function<void(gui::Window&, gui::App&)> confirm;
  std::optional<gui::Receiver<state::ClosedEntry>> closed;
  std::vector<std::thread> helpers;
};

}  // namespace sidebar_test
