#pragma once
// A root view on the test platform, over the fixture hub's demo data with a state folder of its
// own; helpers to read the hub's request log and to change its answers.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "../hub/launch.h"
#include "../support/test_files.h"
#include "gui/test_platform.h"
#include "gui/window.h"
#include "json/json.h"
#include "kit/root.h"
#include "kit/text_editor.h"
#include "remote/connection.h"
#include "hosts/registry.h"
#include "state/changes.h"
#include "views/app/app.h"
#include "views/sidebar/queries.h"

class RootTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    hub_ = new fixture_hub_launch::Hub({"--data", "demo", "--no-token", "--max-seconds", "600"});
  }
  static void TearDownTestSuite() {
    delete hub_;
    hub_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(hub_->ok()) << hub_->error();
    setenv("XDG_STATE_HOME", dir_.path().c_str(), 1);
    kit::init_text_input(t_.app());  // the onboarding's and the tab rename's fields
    // The hosts section reads the host list; this computer is the fixture hub.
    setenv("CORVEX_URL", hub_->url().c_str(), 1);
    corvex::remote::registry::init("corvex-views-app");
    connection_ = corvex::remote::Connection::create(corvex::remote::Host::local(hub_->url()));
    control("POST", "/__fixture/reset", "{}");
  }
  void TearDown() override {
    window_.reset();
    root_ = {};
  }

  std::filesystem::path session_path() const { return dir_ / "session.json"; }

  // Builds the root view, with `session` as the session file's text when given.
  void open(std::optional<std::string> session = std::nullopt, std::optional<std::string> workspace = std::nullopt,
            std::optional<std::string> space = std::nullopt) {
    if (session) write_text(session_path(), *session);
    app::RootInputs in;
    in.connection = connection_;
    in.workspace = workspace;
    in.space = space;
    in.session_path = session_path();
    in.layout_path = dir_ / "layout.json";
    in.state_path = dir_ / "state.json";
    window_.emplace(t_.open_window([&](gui::Window& w, gui::App& cx) {
      root_ = app::CorvexApp::create(in, w, cx);
      return app::with_kit_root(root_, cx);
    }));
    settle();
  }

  // Drains the main thread and waits for background work, several rounds, so that answers that
  // lead to more hub calls arrive too.
  void settle() {
    for (int i = 0; i < 6; ++i) {
      t_.run_until_parked();
      t_.advance_clock(std::chrono::milliseconds(0));
    }
  }

  // Waits, up to about two seconds, for an element the hub's answers bring; true once it is drawn.
  bool wait_shown(std::string_view id) {
    for (int i = 0; i < 200 && !window_->bounds_of(id); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      settle();
      window_->draw();
    }
    return window_->bounds_of(id).has_value();
  }

  // Clicks an element of the window once it is drawn (a page may first wait for the hub's answer),
  // then lets what the click started settle and draws again.
  void click(std::string_view id) {
    ASSERT_TRUE(wait_shown(id)) << "no element " << id;
    window_->simulate_click(id);
    settle();
    window_->draw();
  }

  app::CorvexApp& root() { return const_cast<app::CorvexApp&>(root_.read(t_.app())); }
  sidebar::Sidebar& sidebar() { return const_cast<sidebar::Sidebar&>(root().sidebar.read(t_.app())); }
  std::optional<api::SpaceSummary> find_space(const std::string& id) { return sidebar::find_space(sidebar(), id); }
  // Lets the root see a change made to the sidebar by hand.
  void notify_sidebar() {
    root().sidebar.update(t_.app(), [](sidebar::Sidebar&, gui::Context<sidebar::Sidebar>& c) { c.notify(); });
    settle();
  }
  // The workbench shown (the test fails when another page is).
  const views::workbench::Workbench& workbench() {
    const auto* wb = root().page.as<app::main_page::Workbench>();
    if (!wb) throw std::runtime_error("no workbench is shown");
    return wb->view.read(t_.app());
  }
  app::PageKind kind() { return root().page.kind(); }
  state::PageLocation location() { return root().page.location(t_.app()); }

  // Runs `f` in an update of the root view inside its window.
  void with(const std::function<void(app::CorvexApp&, gui::Window&, gui::Context<app::CorvexApp>&)>& f) {
    ASSERT_TRUE(app::update_in_window(root_.downgrade(), t_.app(), f));
  }
  void open_item(state::PageLocation location) {
    with([&](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) { me.open_item(location, w, c); });
  }
  void sidebar_event(app::SidebarEvent event) {
    with([&](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) { me.on_sidebar_event(event, w, c); });
  }

  // "GET /api/locate/issue/i-1", ... in order, without the event stream and the route probe.
  std::vector<std::string> requests() {
    std::vector<std::string> out;
    auto answer = connection_->request("GET", "/__fixture/requests", std::nullopt, std::nullopt);
    if (!answer) return out;
    auto log = json::parse(answer->body);
    if (!log || !log->is_array()) return out;
    for (const json::Value& e : log->as_array()) {
      std::string target = e.find("target")->as_string();
      if (target == "/api/events" || target == "/api/server") continue;
      out.push_back(e.find("method")->as_string() + " " + target);
    }
    return out;
  }
  bool requested(const std::string& line) {
    auto all = requests();
    return std::find(all.begin(), all.end(), line) != all.end();
  }
  // An answer of the hub that takes precedence over the demo data.
  void route(const std::string& json_route) { control("POST", "/__fixture/routes", json_route); }
  void clear_log() { control("DELETE", "/__fixture/requests", std::nullopt); }

  void control(const std::string& method, const std::string& path, std::optional<std::string> body) {
    auto answer = connection_->request(method, path, body ? std::optional<std::string>("application/json") : std::nullopt, body);
    ASSERT_TRUE(answer) << path;
    ASSERT_EQ(answer->status, 200) << path << ": " << answer->body;
  }

  static inline fixture_hub_launch::Hub* hub_ = nullptr;
  TempFolder dir_{"views-app"};
  gui::TestApp t_;
  std::shared_ptr<corvex::remote::Connection> connection_;
  std::optional<gui::TestWindow> window_;
  gui::Entity<app::CorvexApp> root_;
};

// A session whose workspace is the demo's, with `page` saved for it.
inline std::string session_with_page(const std::string& page) {
  return R"({"workspace": "w-demo", "pages": {"w-demo": )" + page + R"(}, "folds": {}})";
}
