/*
 * Gives each test a fresh app and a page that talks over HTTP to a hub process shared by the
 * tests. SetUp clears the hub and the state folder and prepares the kit and palette; a test then
 * adds its routes, sets studio or checks_view, and calls open(), which builds the page, its window
 * and the recorders. The helpers act on the page and then settle, so that answers are taken in and
 * drawn before anything is checked. What the page asked for is read back from the hub's own log,
 * and what it asked of the program from requests_out.
 */
#pragma once
// The pull request page in a test window against the fixture hub's demo pull request (s-web #42),
// with the program's kit, assets and dark palette, and a private state folder.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "../remote/hub_process.h"
#include "../support/scene_text.h"
#include "assets/assets.h"
#include "gui/test_platform.h"
#include "json/json.h"
#include "kit/kit.h"
#include "kit/root.h"
#include "remote/connection.h"
#include "remote/host.h"
#include "theme/palette.h"
#include "views/pull_request/page.h"

namespace pr_test {

// Only declared here, so the test program that includes this header decides how its hub is
// started.
corvex::test::HubProcess& hub();

inline constexpr const char* kBase = "/api/spaces/s-web/pull-requests/42";

struct Seen {
  std::string method, path, body;
  json::Value query;
};

// Gives the page a full-size flex column to fill, as the child of the window's root.
struct Host {
  gui::AnyView child;
  gui::AnyElement render(gui::Window&, gui::Context<Host>&) {
    return gui::div().size_full().flex().flex_col().child(gui::AnyElement(child));
  }
};

class PageTest : public ::testing::Test {
 protected:
  // Declared first and so destroyed last, after the entities, window and subscriptions below that
  // belong to it.
  gui::TestApp t;
  std::optional<gui::Entity<pull_request::PullRequestPage>> view;
  std::optional<gui::Entity<kit::Root>> root;
  std::optional<gui::TestWindow> w;
  std::vector<gui::Subscription> subs;
  std::vector<app::PageRequest> requests_out;
  // Shared with the picture hook, whose copy keeps the counter alive for as long as the hook
  // exists.
  std::shared_ptr<std::atomic<int>> fetches = std::make_shared<std::atomic<int>>(0);
  std::filesystem::path state_dir;
  // Read by open() alone: a change to this or to checks_view affects the next page, not one
  // already open.
  bool studio = false;
  decltype(pull_request::PageHooks::checks_view) checks_view;

  void SetUp() override {
    // If the hub did not start, SetUp ends here and gtest skips the test's body.
    ASSERT_TRUE(hub().started());
    hub().reset();
    // The process id keeps test programs running at the same time out of each other's folders.
    state_dir = std::filesystem::temp_directory_path() / ("pr-state-" + std::to_string(::getpid()));
    std::filesystem::remove_all(state_dir);
    ::setenv("XDG_STATE_HOME", state_dir.c_str(), 1);
    kit::init(t.app(), std::make_shared<assets::EmbeddedAssets>());
    theme::set_palette(theme::build_palette(theme::dark_defaults(), theme::PaletteKind::Dark, 0, std::nullopt));
    theme::sync_kit(t.app());
    kit::init_dialogs(t.app());
    pull_request::bind_keys(t.app());
  }
  void TearDown() override {
    // The page is let go and the work still queued is run before its state folder is deleted.
    view.reset();
    settle();
    std::filesystem::remove_all(state_dir);
  }

  static std::shared_ptr<const api::ApiClient> client() {
    corvex::remote::Host h;
    h.id = hub().server_id();
    h.name = "Studio";
    h.urls = {hub().url()};
    h.token = hub().token();
    return std::make_shared<const api::ApiClient>(corvex::remote::Connection::create(h));
  }

  // `settled` false draws the first frame only, before any answer is taken in: the loading state.
  void open(std::string space = "s-web", std::uint32_t number = 42, bool settled = true) {
    pull_request::PageHooks hooks;
    hooks.studio = studio;
    hooks.checks_view = checks_view;
    // Counts the call and gives no picture, so the page sees a failed fetch and no image is
    // downloaded.
    hooks.fetch_picture = [n = fetches](const std::string&) -> pull_request::Picture {
      ++*n;
      return nullptr;
    };
    view = pull_request::PullRequestPage::make(t.app(), client(), std::move(space), number, std::move(hooks));
    subs.push_back(t.app().subscribe_entity<app::PageRequest>(view->id(), [this](gui::App&, const app::PageRequest& r) {
      requests_out.push_back(r);
    }));
    auto host = t.app().new_entity<Host>([&](auto&) { return Host{gui::AnyView(*view)}; });
    root = kit::Root::make(t.app(), gui::AnyView(host));
    auto r = *root;
    w.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }));
    if (!settled) {
      w->draw();
      return;
    }
    settle();
    focus();
  }
  void focus() {
    t.app().update([&](gui::App& cx) { w->window().focus(view->read(cx).focus_handle); });
    settle();
  }
  void settle() {
    // One round is not enough: a draw can ask for more data, such as the diffs that come into
    // view, whose answers need another run and another draw.
    for (int i = 0; i < 6; ++i) {
      t.run_until_parked();
      if (w) w->draw();
    }
  }
  template <class F>
  void act(F f) {
    t.app().update([&](gui::App& cx) {
      view->update(cx, [&](pull_request::PullRequestPage& v, gui::Context<pull_request::PullRequestPage>& c) { f(v, c); });
    });
    settle();
  }
  const pull_request::PullRequestPage& page() { return view->read(t.app()); }
  bool shown(const std::string& id) {
    w->draw();
    return w->bounds_of(id).has_value();
  }
  std::string text(const std::string& id = {}) { return scene_text(*w, id); }
  // The needle loses its spaces before the search because the scene's text is compared without
  // them; tests can write it as it reads on screen.
  bool has_text(const std::string& id, const std::string& needle) { return text(id).find(no_spaces(needle)) != std::string::npos; }
  void click(const std::string& id) {
    w->draw();
    w->simulate_click(id);
    settle();
  }
  void keys(const std::string& k) {
    w->simulate_keystrokes(k);
    settle();
  }
  void route(const std::string& json) { hub().add_route(json); }
  // Lists the logged requests in order. An empty method takes them all, and the prefix is compared
  // with the start of the path, so kBase also takes in its /files and /threads.
  static std::vector<Seen> requests(const std::string& method = "", const std::string& prefix = kBase) {
    std::vector<Seen> out;
    json::Value log = hub().requests();
    if (!log.is_array()) return out;
    for (const json::Value& e : log.as_array()) {
      Seen s;
      s.method = e.find("method")->as_string();
      s.path = e.find("path")->as_string();
      if (const json::Value* b = e.find("body"); b && b->is_string()) s.body = b->as_string();
      if (const json::Value* q = e.find("query")) s.query = *q;
      if (s.path.rfind(prefix, 0) != 0) continue;
      if (method.empty() || s.method == method) out.push_back(std::move(s));
    }
    return out;
  }
  static std::size_t count(const std::string& method, const std::string& path) {
    std::size_t n = 0;
    // Here the whole path must be equal: counting kBase leaves out kBase + "/threads". A path
    // outside kBase counts 0, as requests() has already dropped it.
    for (const auto& s : requests(method)) n += s.path == path;
    return n;
  }
  // The "path" query values of the diff requests, in order.
  static std::vector<std::string> diff_paths() {
    std::vector<std::string> out;
    for (const auto& s : requests("GET", std::string(kBase) + "/lines"))
      if (const json::Value* p = s.query.find("path")) out.push_back(p->as_string());
    return out;
  }
};

}  // namespace pr_test
