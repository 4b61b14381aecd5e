/*
 * Runs the sidebar against a real hub process that all tests of the program share, with a new app
 * and window for each test. SetUp resets the hub and the state folder; start then builds the
 * sidebar with hooks and a subscription that record its questions, closed entries and events in
 * the fixture. Tests change the sidebar through with_sidebar and check the hub's side in its
 * request log, which helper threads can also poll while the app runs.
 */
#include "state_support.h"
#include "../support/test_files.h"

#include <cstdlib>

#include "kit/kit.h"
#include "views/sidebar/render_parts.h"

namespace sidebar_test {

namespace fs = std::filesystem;

corvex::test::HubProcess& hub() {
  // Started by the first call and never deleted, so no destructor runs for it at exit.
  static corvex::test::HubProcess* process = new corvex::test::HubProcess({"--data", "demo"});
  return *process;
}

const fs::path& state_dir() {
  static const TempFolder folder("sidebar-state");
  // A static initialiser runs once, so later calls leave the environment alone.
  static const bool pointed = [] {
    ::setenv("XDG_STATE_HOME", folder.path().c_str(), 1);
    ::unsetenv("CX_APP_ID");
    return true;
  }();
  (void)pointed;
  return folder.path();
}

corvex::remote::Host SidebarTest::host() {
  corvex::remote::Host h;
  h.id = hub().server_id();
  h.name = "Studio";
  h.urls = {hub().url()};
  h.token = hub().token();
  return h;
}

void SidebarTest::SetUp() {
  // If this fails, gtest skips the test body but still runs TearDown, whose steps therefore have
  // to work with no sidebar made.
  ASSERT_TRUE(hub().started());
  hub().reset();
  // The program's other fixtures point the state folder elsewhere: every test here takes its own.
  ::setenv("XDG_STATE_HOME", state_dir().c_str(), 1);
  fs::remove_all(state_dir() / "corvex");
  kit::init(t.app());
  // The window shows an empty view: start makes the sidebar as an entity and does not put it in
  // the window.
  auto blank = t.app().new_entity<Blank>([](auto&) { return Blank{}; });
  root = kit::Root::make(t.app(), gui::AnyView(blank));
  auto r = *root;
  window.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }));
}

void SidebarTest::TearDown() {
  // The helpers go first because they use the fixture from their own threads.
  join_helpers();
  subscriptions.clear();
  sidebar.reset();
  t.run_until_parked();
}

gui::Entity<sidebar::Sidebar>& SidebarTest::start(std::optional<std::string> workspace, std::optional<sidebar::PendingOpen> pending,
                                                   bool settle) {
  auto [tx, rx] = gui::channel<state::ClosedEntry>();
  closed.emplace(std::move(rx));
  sidebar::SidebarHooks hooks;
  hooks.closed_entries = std::move(tx);
  // Nothing is answered here: the action waits until the test calls `confirm`. A later question
  // replaces that callback, while `questions` keeps them all.
  hooks.confirm = [this](sidebar::Confirmation q, std::function<void(gui::Window&, gui::App&)> yes, gui::Window&, gui::App&) {
    questions.push_back(std::move(q));
    confirm = std::move(yes);
  };
  sidebar = sidebar::Sidebar::make(t.app(), client(), std::move(workspace), std::move(pending), std::move(hooks));
  // Subscribed before the app runs on, so events of the first loads are recorded too.
  subscriptions.push_back(t.app().subscribe_entity<sidebar::SidebarEvent>(
      sidebar->id(), [this](gui::App&, const sidebar::SidebarEvent& e) { events.push_back(e); }));
  if (settle) t.run_until_parked();
  return *sidebar;
}

void SidebarTest::with_sidebar(const std::function<void(sidebar::Sidebar&, gui::Window&, gui::Context<sidebar::Sidebar>&)>& f) {
  t.app().update_window(window->id(), [&](gui::Window& w, gui::App& a) {
    sidebar->update(a, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) {
      f(s, w, c);
      sidebar::data_changed(s);  // what a test writes stands for an answer of the feeds
    });
  });
}

std::vector<Seen> SidebarTest::seen(const std::string& method, const std::string& path) {
  std::vector<Seen> out;
  json::Value log = hub().requests();
  if (!log.is_array()) return out;
  for (const json::Value& e : log.as_array()) {
    if (e.find("method")->as_string() != method || e.find("path")->as_string() != path) continue;
    Seen s{method, path, *e.find("query"), {}};
    // A request without a text body is still listed, with an empty one.
    if (const json::Value* b = e.find("body"); b && b->is_string()) s.body = b->as_string();
    out.push_back(std::move(s));
  }
  return out;
}

// The whole log is searched, so a request made before this call counts as well; clear the log
// first to wait for a new one. `f` runs at most once, and without a workspace the first match by
// method and path is enough.
void SidebarTest::when_requested(const std::string& method, const std::string& path, std::optional<std::string> workspace,
                                 std::function<void()> f) {
  helpers.emplace_back([this, method, path, workspace, f = std::move(f)] {
    // The limit lets join_helpers return even if the request never comes; the test then fails
    // instead of hanging.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      for (const Seen& s : seen(method, path)) {
        const json::Value* ws = s.query.find("workspace");
        if (!workspace || (ws && ws->is_string() && ws->as_string() == *workspace)) {
          f();
          return;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "the hub never saw " << method << " " << path;
  });
}

void SidebarTest::on_main_when_requested(const std::string& method, const std::string& path, std::optional<std::string> workspace,
                                         std::function<void(gui::App&)> f) {
  // Taken on the calling thread, so the helper needs only the poster to reach the app.
  auto poster = t.app().main_thread_poster();
  when_requested(method, path, std::move(workspace), [poster, f = std::move(f)] { poster.post(f); });
}

void SidebarTest::join_helpers() {
  for (auto& h : helpers) h.join();
  // Emptied so that TearDown can join again after a test has done so itself.
  helpers.clear();
}

std::vector<std::string> SidebarTest::notices() {
  std::vector<std::string> out;
  for (const auto& n : root->read(t.app()).notifications()) out.emplace_back(n.str());
  return out;
}

}  // namespace sidebar_test
