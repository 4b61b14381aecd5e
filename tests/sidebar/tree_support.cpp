/*
 * Draws the sidebar's tree in a test window and builds the small listings that the tree tests feed
 * it. show() comes first: it starts the sidebar, wraps it in a host and a root, and opens the
 * window that the other helpers draw and measure. use_listing() then swaps the data in place, and
 * drag() works from the bounds of the last draw. The builders fill only the fields a test needs
 * and leave the rest at their defaults.
 */
#include "tree_support.h"

#include "kit/root.h"

namespace tree_test {

using gui::px;

gui::AnyElement TreeHost::render(gui::Window&, gui::Context<TreeHost>&) {
  // The sidebar as the window frame shows it: the tree is its spaces tab.
  return gui::div().id("tree").flex().flex_col().w(px(360)).h(px(1200)).child(gui::AnyView(sidebar));
}

// The label is copied from the id before the id is moved away; the other order would leave the
// label with a moved-from string.
api::PaneSummary pane(std::string id, std::optional<api::AgentActivity> activity) {
  api::PaneSummary p;
  p.label = id;
  p.id = std::move(id);
  p.number = 1;
  p.activity = activity;
  return p;
}

// Pane ids come from the tab's id, so "t-split" with two panes gives "t-split-p1" and
// "t-split-p2". The id is moved only after that loop.
api::TabSummary tab(std::string id, std::string space_id, std::uint32_t number, std::string label, std::size_t panes) {
  api::TabSummary t;
  t.space_id = std::move(space_id);
  t.number = number;
  t.label = std::move(label);
  t.label_source = api::LabelSource::Name;
  for (std::size_t i = 0; i < panes; ++i) t.panes.push_back(pane(id + "-p" + std::to_string(i + 1)));
  t.id = std::move(id);
  return t;
}

// The path reads s.name because `name` is already moved from, and the count is taken before `tabs`
// is moved.
api::SpaceSummary space(std::string id, std::string name, std::vector<api::TabSummary> tabs, api::SpaceKind kind) {
  api::SpaceSummary s;
  s.id = std::move(id);
  s.name = std::move(name);
  s.path = "/home/demo/" + s.name;
  s.kind = kind;
  s.tab_count = static_cast<std::uint32_t>(tabs.size());
  s.tabs = std::move(tabs);
  return s;
}

api::GroupListing group(std::string id, std::string name, std::vector<api::SpaceSummary> spaces) {
  api::GroupListing g;
  g.id = std::move(id);
  g.name = std::move(name);
  g.spaces = std::move(spaces);
  return g;
}

void TreeTest::show() {
  start();
  auto sb = *sidebar;
  host = t.app().new_entity<TreeHost>([sb](auto&) { return TreeHost{sb}; });
  // The tree's window takes the place of the fixture's, so that notices land in its root.
  root = kit::Root::make(t.app(), gui::AnyView(*host));
  auto r = *root;
  window.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }));
  auto h = *host;
  // A change in the sidebar also marks the host for a new render.
  subscriptions.push_back(t.app().observe_entity(sb.id(), [h](gui::App& a) {
    h.update(a, [](TreeHost&, gui::Context<TreeHost>& c) { c.notify(); });
  }));
  window->draw();
}

void TreeTest::use_listing(api::SpaceListing listing) {
  with_sidebar([&](sidebar::Sidebar& s, gui::Window&, gui::Context<sidebar::Sidebar>& cx) {
    s.listing = std::move(listing);
    cx.notify();
  });
  window->draw();
}

// The press lands 20 px into `from` at mid-height, the end 40 px into `to`. For a 28 px row, a
// fraction of 0.25 ends 7 px below its top. A missing id fails the test but returns only from
// here, so the caller runs on.
void TreeTest::drag(std::string_view from, std::string_view to, float fraction, bool release) {
  window->draw();
  auto a = window->bounds_of(from);
  auto b = window->bounds_of(to);
  ASSERT_TRUE(a && b) << from << " -> " << to;
  gui::Point<gui::Pixels> start{a->origin.x + px(20), a->origin.y + a->size.height / 2};
  gui::Point<gui::Pixels> end{b->origin.x + px(40), b->origin.y + b->size.height * fraction};
  window->simulate_drag_to(start, end, release);
  t.run_until_parked();
  window->draw();
}

// GETs are left out, and a missing or non-string body becomes an empty text after the path.
std::string TreeTest::writes() {
  json::Value log = sidebar_test::hub().requests();
  std::string out;
  for (const json::Value& e : log.as_array()) {
    const std::string& method = e.find("method")->as_string();
    if (method == "GET") continue;
    const json::Value* body = e.find("body");
    out += method + " " + e.find("path")->as_string() + " " + (body && body->is_string() ? body->as_string() : "") + ";";
  }
  return out;
}

}  // namespace tree_test
