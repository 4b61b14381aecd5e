/*
 * Builds the test frame for the sidebar: a demo hub process shared by the whole program and, for
 * each test, a window whose root holds one column. SetUp resets the hub and opens the window with
 * the column still empty; start then makes the sidebar on a client of that hub, records its events
 * and draws. with_sidebar changes the sidebar's state in place, and TearDown lets go of it while
 * the app still runs.
 */
#include "view_support.h"
#include "../support/test_files.h"

#include <cstdlib>
#include <filesystem>

#include "kit/kit.h"
#include "remote/connection.h"
#include "hosts/registry.h"
#include "views/sidebar/render_parts.h"

namespace sidebar_view_test {

namespace fs = std::filesystem;

namespace {

// The static folder lasts until the program ends, so repeated calls give the same path.
const fs::path& view_state_dir() {
  static const TempFolder folder("sidebar-view");
  return folder.path();
}

}  // namespace

corvex::test::HubProcess& hub() {
  static corvex::test::HubProcess* process = [] {
    ::setenv("XDG_STATE_HOME", view_state_dir().c_str(), 1);
    ::unsetenv("CX_APP_ID");
    auto* started = new corvex::test::HubProcess({"--data", "demo"});
    // The host switcher lists the registry's hosts; this computer's hub is the fixture.
    ::setenv("CORVEX_URL", started->url().c_str(), 1);
    corvex::remote::registry::init("corvex-sidebar-view");
    return started;
  }();
  return *process;
}

namespace {

// Points into the fixture, so a render picks up the sidebar that start puts there later, and a
// changed width, without rebuilding the window.
struct Column {
  std::optional<gui::Entity<sidebar::Sidebar>>* sidebar;
  const float* width;
  gui::AnyElement render(gui::Window&, gui::Context<Column>&) {
    auto d = gui::div();
    d.w(gui::px(*width)).h(gui::px(900)).flex().flex_col();
    if (*sidebar) d.child(gui::AnyView(**sidebar));
    return d;
  }
};

}  // namespace

void SidebarViewTest::SetUp() {
  ASSERT_TRUE(hub().started());
  hub().reset();
  // The program's other fixtures point the state folder elsewhere: these tests take their own.
  ::setenv("XDG_STATE_HOME", view_state_dir().c_str(), 1);
  kit::init(t.app());
  auto column = t.app().new_entity<Column>([this](auto&) { return Column{&sidebar, &column_width}; });
  relayout_column = [this, column] { column.update(t.app(), [](Column&, gui::Context<Column>& c) { c.notify(); }); };
  root = kit::Root::make(t.app(), gui::AnyView(column));
  auto r = *root;
  gui::WindowOptions options;
  options.bounds = gui::Bounds<gui::Pixels>{{gui::px(0), gui::px(0)}, {gui::px(1200), gui::px(900)}};
  window.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }, options));
}

void SidebarViewTest::TearDown() {
  // Subscriptions go first because their callback writes to the fixture's events; the last run
  // lets the app finish what dropping the sidebar sets off.
  subscriptions.clear();
  sidebar.reset();
  t.run_until_parked();
}

void SidebarViewTest::start(std::optional<std::string> workspace) {
  corvex::remote::Host h;
  h.id = hub().server_id();
  h.name = "Studio";
  h.urls = {hub().url()};
  h.token = hub().token();
  sidebar = sidebar::Sidebar::make(t.app(), api::ApiClient(corvex::remote::Connection::create(h)), std::move(workspace),
                                   std::nullopt);
  // Subscribing before the app next runs also records the events sent while the first loads
  // finish.
  subscriptions.push_back(t.app().subscribe_entity<sidebar::SidebarEvent>(
      sidebar->id(), [this](gui::App&, const sidebar::SidebarEvent& e) { events.push_back(e); }));
  t.run_until_parked();
  draw();
}

void SidebarViewTest::with_sidebar(const std::function<void(sidebar::Sidebar&, gui::Context<sidebar::Sidebar>&)>& f) {
  sidebar->update(t.app(), [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) {
    f(s, c);
    sidebar::data_changed(s);  // what a test writes stands for an answer of the feeds
    c.notify();
  });
  t.run_until_parked();
}

}  // namespace sidebar_view_test
