// The sidebar on the demo hub, which changes as a hub does: what the user asks through the menus
// shows in the sidebar drawn after the hub's answer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "../remote/hub_process.h"
#include "../support/scene_text.h"
#include "../support/ui_fixture.h"
#include "gui/test_platform.h"
#include "kit/kit.h"
#include "kit/root.h"
#include "remote/connection.h"
#include "views/sidebar/menus.h"
#include "views/sidebar/state.h"

namespace {

namespace fs = std::filesystem;

// The hub object is built on the first call and then shared by the tests here, so each SetUp has
// to reset it. It is never deleted, so its destructor does not run while the program's statics are
// torn down.
corvex::test::HubProcess& demo_hub() {
  static auto* process = new corvex::test::HubProcess({"--demo"});
  return *process;
}

struct Column {
  // Points at the fixture's optional instead of holding an entity, because the window opens before
  // the sidebar exists; the column picks the sidebar up on the next draw after it is set.
  std::optional<gui::Entity<sidebar::Sidebar>>* sidebar;
  gui::AnyElement render(gui::Window&, gui::Context<Column>&) {
    auto d = gui::div();
    d.w(gui::px(300)).h(gui::px(900)).flex().flex_col();
    if (*sidebar) d.child(gui::AnyView(**sidebar));
    return d;
  }
};

class SidebarOnTheDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion leaves SetUp at once and the test body is skipped, but TearDown still
    // runs; resetting an empty bar there does no harm.
    ASSERT_TRUE(demo_hub().started());
    demo_hub().reset();
    // The path differs by process, not by test, so files left by an earlier test in this run are
    // cleared before the sidebar is made.
    fs::remove_all(state);
    fs::create_directories(state);
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    kit::init(t.app());
    auto column = t.app().new_entity<Column>([this](auto&) { return Column{&bar}; });
    root = kit::Root::make(t.app(), gui::AnyView(column));
    auto r = *root;
    gui::WindowOptions options;
    options.bounds = gui::Bounds<gui::Pixels>{{gui::px(0), gui::px(0)}, {gui::px(1200), gui::px(900)}};
    window.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }, options));
    corvex::remote::Host h;
    h.id = demo_hub().server_id();
    h.name = "Studio";
    h.urls = {demo_hub().url()};
    // Made after the window has opened around an empty column, so the settle that follows is what
    // first draws the sidebar.
    bar = sidebar::Sidebar::make(t.app(), api::ApiClient(corvex::remote::Connection::create(h)), std::string("w-demo"),
                                 std::nullopt);
    settle();
  }
  void TearDown() override {
    // The sidebar is let go first, then pending work runs out, and only then is the state
    // directory deleted from under it.
    bar.reset();
    t.run_until_parked();
    fs::remove_all(state);
  }
  // Pending work runs before the draw, so text and bounds read afterwards belong to the finished
  // state and not to the one before the hub answered.
  void settle() {
    t.run_until_parked();
    window->draw();
  }
  const sidebar::Sidebar& read() { return bar->read(t.app()); }
  // Looks through the ungrouped spaces, then each group's, and returns a copy. An unknown id marks
  // the test failed but hands back an empty summary, so the caller runs on.
  api::SpaceSummary space(const std::string& id) {
    for (const api::SpaceSummary& s : read().listing->ungrouped)
      if (s.id == id) return s;
    for (const api::GroupListing& g : read().listing->groups)
      for (const api::SpaceSummary& s : g.spaces)
        if (s.id == id) return s;
    ADD_FAILURE() << "no space " << id;
    return {};
  }
  // Runs the entry's click handler directly, without opening the menu. Its assertions return from
  // this helper only, so after a failure the calling test still continues.
  void choose(const sidebar::Entries& entries, std::string_view label) {
    auto it = std::find_if(entries.begin(), entries.end(), [&](const menu::MenuEntry& e) { return std::string_view(e.label) == label; });
    ASSERT_NE(it, entries.end()) << label;
    ASSERT_TRUE(it->on_click) << label;
    t.app().update_window(window->id(), [&](gui::Window& w, gui::App& a) { (*it->on_click)(gui::ClickEvent{}, w, a); });
    // The handler may have opened a dialog; drawing it here lets the next keystrokes and clicks
    // reach its elements.
    window->draw();
  }
  sidebar::Entries space_menu(const std::string& id, std::optional<std::string> group) {
    return sidebar::space_menu_entries(read(), space(id), true, std::move(group), bar->downgrade());
  }
  // Counts substrings of the whole window's text, moving on by one character after a match, so
  // overlapping matches count too: "aa" is found twice in "aaa".
  std::size_t times_drawn(std::string_view word) {
    const std::string drawn = scene_text(*window);
    std::size_t n = 0;
    for (auto at = drawn.find(word); at != std::string::npos; at = drawn.find(word, at + 1)) ++n;
    return n;
  }
  // The group headers' names, in order.
  std::vector<std::string> group_names() {
    std::vector<std::string> out;
    for (const api::GroupListing& g : read().listing->groups) out.push_back(g.name);
    return out;
  }

  fs::path state = fs::temp_directory_path() / ("corvex-sidebar-demo-" + std::to_string(::getpid()));
  // Declared before the entities and the window, so it is destroyed after them.
  gui::TestApp t;
  std::optional<gui::Entity<kit::Root>> root;
  std::optional<gui::TestWindow> window;
  std::optional<gui::Entity<sidebar::Sidebar>> bar;
};

TEST_F(SidebarOnTheDemo, MovingASpaceToAGroupByItsNameShowsItInThatGroup) {
  ASSERT_EQ(group_names(), std::vector<std::string>{"Product"});
  // Taken as a baseline because the word may be drawn in places other than the group's header; the
  // later check compares with this count, not with a fixed number.
  const std::size_t products = times_drawn("Product");
  const auto move = [&](std::optional<std::string> group, std::string_view typed) {
    choose(space_menu("s-api", std::move(group)), "Move to group…");
    // The field may open with the current group's name in it, so it is emptied first; with nothing
    // typed, Enter then confirms an empty name.
    window->simulate_keystrokes("ctrl-a backspace");
    if (!typed.empty()) window->simulate_input(typed);
    window->simulate_keystrokes("enter");
    settle();
    EXPECT_EQ(root->read(t.app()).dialog_count(), 0u);
  };
  // An empty name takes the space out of its group; no group is made for it.
  move(std::string("g-product"), "");
  EXPECT_EQ(group_names(), std::vector<std::string>{"Product"});
  // Checked fatally because back() on an empty list would be undefined; s-api is expected last,
  // behind the space that was already ungrouped.
  ASSERT_EQ(read().listing->ungrouped.size(), 2u);
  EXPECT_EQ(read().listing->ungrouped.back().id, "s-api");

  // The existing group's name moves it back there: one group of that name, holding it again.
  move(std::nullopt, "Product");
  EXPECT_EQ(group_names(), std::vector<std::string>{"Product"});
  std::vector<std::string> held;
  for (const api::SpaceSummary& s : read().listing->groups[0].spaces) held.push_back(s.id);
  EXPECT_EQ(held, (std::vector<std::string>{"s-web", "s-api"}));
  // As drawn: one header named Product, the space's row beneath the group's first.
  EXPECT_EQ(times_drawn("Product"), products);
  auto web = window->bounds_of("row.s-web"), api = window->bounds_of("row.s-api");
  ASSERT_TRUE(web && api);
  EXPECT_GT(api->origin.y.value, web->origin.y.value);
}

TEST_F(SidebarOnTheDemo, AChosenGlyphIsDrawnInTheSpacesRow) {
  // Counts rocket glyphs whose top edge lies within the row's height. Scene positions are divided
  // by the scale factor to match the row's units: at a scale of 2, a glyph at 240 is compared as
  // 120. The range excludes its lower end, so a glyph starting exactly where the next row begins
  // is not counted.
  const auto rocket = [&] {
    window->draw();
    const float scale = window->window().scale_factor();
    auto row = window->bounds_of("row.s-api");
    std::size_t n = 0;
    for (const auto& s : views_test::svgs(window->scene(), "glyphs/rocket.svg")) {
      const float y = s.bounds.origin.y / scale;
      if (row && y >= row->origin.y.value && y < (row->origin.y + row->size.height).value) ++n;
    }
    return n;
  };
  // Starting from none proves that the later count of one comes from the choice made here.
  ASSERT_EQ(rocket(), 0u);
  choose(space_menu("s-api", std::string("g-product")), "Change icon…");
  window->simulate_click("icon-glyph-rocket");
  window->simulate_click("icon-save");
  settle();
  EXPECT_EQ(root->read(t.app()).dialog_count(), 0u);
  const api::SpaceSummary api = space("s-api");
  ASSERT_TRUE(api.appearance);
  EXPECT_EQ(api.appearance->source, api::IconSource::Custom);
  EXPECT_EQ(rocket(), 1u);

  // Reset icon brings back the icon the space had.
  choose(space_menu("s-api", std::string("g-product")), "Reset icon");
  settle();
  EXPECT_EQ(rocket(), 0u);
}

}  // namespace
