/*
 * Opens a file view in a test window, lets a test drive it, and reads back what was drawn and what
 * the hub was asked. SetUp resets the hub and prepares the state folder, kit and theme; open then
 * nests the view in Host and Host in Root, and shows that in a window. act and click settle before
 * they return, so a test can check the result at once. Helpers that drive or read the screen need
 * open first, because they dereference view, root or w.
 */
#pragma once
// A file view in a test window against the fixture hub's demo data (the "Files" tab of s-api),
// with the program's kit, assets and dark palette, and a private state folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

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
#include "views/file_view/file_view.h"

namespace fv_test {

corvex::test::HubProcess& hub();

struct Seen {
  std::string method, path, body;
  int status = 0;
};

// Gives the file view a full-size flex column to fill, since Root is handed this wrapper and not
// the view itself.
struct Host {
  gui::AnyView child;
  gui::AnyElement render(gui::Window&, gui::Context<Host>&) {
    return gui::div().size_full().flex().flex_col().child(gui::AnyElement(child));
  }
};

class FileViewTest : public ::testing::Test {
 protected:
  gui::TestApp t;
  std::optional<gui::Entity<file_view::FileView>> view;
  std::optional<gui::Entity<kit::Root>> root;
  std::optional<gui::TestWindow> w;
  std::vector<gui::Subscription> subs;
  int keep_open = 0;
  std::filesystem::path state_dir;
  gui::WindowOptions window_options;  // the next `open`'s window

  void SetUp() override {
    ASSERT_TRUE(hub().started());
    hub().reset();
    // The process id keeps test programs that run at the same time out of each other's folder.
    // Tests within one process get the same name, so the folder is removed here as well as in
    // TearDown.
    state_dir = std::filesystem::temp_directory_path() / ("fv-state-" + std::to_string(::getpid()));
    std::filesystem::remove_all(state_dir);
    ::setenv("XDG_STATE_HOME", state_dir.c_str(), 1);
    kit::init(t.app(), std::make_shared<assets::EmbeddedAssets>());
    theme::set_palette(theme::build_palette(theme::dark_defaults(), theme::PaletteKind::Dark, 0, std::nullopt));
    theme::sync_kit(t.app());
    kit::init_dialogs(t.app());
  }
  void TearDown() override {
    view.reset();
    // Lets pending work finish while the state folder still exists.
    settle();
    std::filesystem::remove_all(state_dir);
  }

  static api::ApiClient client() {
    corvex::remote::Host h;
    h.id = hub().server_id();
    h.name = "Studio";
    h.urls = {hub().url()};
    h.token = hub().token();
    return api::ApiClient(corvex::remote::Connection::create(h));
  }

  void open(const std::string& pane = "p-api-code", const std::string& path = "/home/demo/src/api/src/ledger.ts",
            std::optional<std::string> root_dir = std::string("/home/demo/src/api")) {
    file_view::FileView::Options o{client(), pane, api::PaneFileRef{path, std::filesystem::path(path).filename().string()}, true,
                                   std::move(root_dir)};
    view = file_view::FileView::make(t.app(), std::move(o));
    // Subscribed before the window opens, so events raised by the first draws count too. A second
    // open in one test adds to the same keep_open.
    subs.push_back(t.app().subscribe_entity<file_view::KeepOpen>(view->id(), [this](gui::App&, const file_view::KeepOpen&) { ++keep_open; }));
    auto host = t.app().new_entity<Host>([&](auto&) { return Host{gui::AnyView(*view)}; });
    root = kit::Root::make(t.app(), gui::AnyView(host));
    auto r = *root;
    w.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }, window_options));
    settle();
  }
  void settle() {
    // A draw can start work whose result needs another draw, so one round may not be enough. The
    // window is tested because TearDown also settles after a test that never opened one.
    for (int i = 0; i < 4; ++i) {
      t.run_until_parked();
      if (w) w->draw();
    }
  }
  template <class F>
  void act(F f) {
    t.app().update([&](gui::App& cx) {
      view->update(cx, [&](file_view::FileView& v, gui::Context<file_view::FileView>& c) { f(v, c); });
    });
    settle();
  }
  const file_view::FileView& model() { return view->read(t.app()); }
  bool shown(const std::string& id) {
    w->draw();
    return w->bounds_of(id).has_value();
  }
  std::string text(const std::string& id = {}) { return scene_text(*w, id); }
  void click(const std::string& id) {
    w->draw();
    w->simulate_click(id);
    settle();
  }
  void route(const std::string& json) { hub().add_route(json); }
  // Reads the hub's log in order, keeping paths that start with path_prefix; an empty method
  // matches any. A body that is not a string is left empty, and a log that is not an array gives
  // no requests.
  static std::vector<Seen> requests(const std::string& method = "", const std::string& path_prefix = "/api/panes/") {
    std::vector<Seen> out;
    json::Value log = hub().requests();
    if (!log.is_array()) return out;
    for (const json::Value& e : log.as_array()) {
      Seen s;
      s.method = e.find("method")->as_string();
      s.path = e.find("path")->as_string();
      if (const json::Value* b = e.find("body"); b && b->is_string()) s.body = b->as_string();
      if (s.path.rfind(path_prefix, 0) != 0) continue;
      if (method.empty() || s.method == method) out.push_back(std::move(s));
    }
    return out;
  }
  // Matches the whole path, but on top of the default prefix of requests: a path outside
  // /api/panes/ counts as 0.
  static std::size_t count(const std::string& method, const std::string& path) {
    std::size_t n = 0;
    for (const auto& s : requests(method)) n += s.path == path;
    return n;
  }
  std::size_t dialogs() { return root->read(t.app()).dialog_count(); }
  std::vector<std::string> notices() {
    std::vector<std::string> out;
    for (const auto& n : root->read(t.app()).notifications()) out.push_back(std::string(n.str()));
    return out;
  }
};

}  // namespace fv_test
