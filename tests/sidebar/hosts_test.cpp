// A row wrapped in its context-menu host, right-clicked in a window: the menu shows the row's
// entries built at that moment, with the head when the row can open in a new tab.
#include <gtest/gtest.h>

#include "state_support.h"
#include "views/sidebar/menu_create.h"
#include "views/sidebar/menus.h"

using namespace sidebar;
using namespace sidebar_test;

namespace {

// The Hosts tests put this view in a window: three rows in a column, each wrapped differently. The
// first has menu entries but no open request, the second an open request but no entries, and the
// third neither. It holds the sidebar weakly, so the window alone does not keep the sidebar alive.
struct Rows {
  gui::WeakEntity<Sidebar> sidebar;
  gui::AnyElement render(gui::Window&, gui::Context<Rows>& cx) {
    // The fixed 200 by 24 px gives an otherwise empty div an area that a simulated click can hit.
    auto row = [&](const char* id) {
      auto d = gui::div();
      d.id(gui::SharedString(std::string_view(id))).w(gui::px(200)).h(gui::px(24));
      return gui::AnyElement(std::move(d));
    };
    // The wrapped row is found in the window as "context-menu-" plus the id passed here, and that
    // is the name the tests click. No OpenRequest is given, so this menu has no "Open in new tab".
    auto group = context_menu_host(cx.app(), "group-header:g-product", row("group-header:g-product"), sidebar,
                                   [](const Sidebar& s, const gui::WeakEntity<Sidebar>& w) { return group_menu_entries(s, "g-product", "Product", w); });
    auto page = context_menu_host(cx.app(), "page-row", row("page-row"), sidebar, [](const Sidebar&, const gui::WeakEntity<Sidebar>&) { return Entries{}; },
                                  OpenRequest{SidebarTarget{state::page::Dashboard{"d-1"}}});
    // With no request and no entries of its own, this row stays unwrapped: only "plain-row" itself
    // can be found in the window.
    auto plain = with_row_menu(cx.app(), "plain-row", row("plain-row"), sidebar, std::nullopt);
    auto col = gui::div();
    col.flex().flex_col().size_full().child(std::move(group)).child(std::move(page)).child(std::move(plain));
    return col;
  }
};

class Hosts : public SidebarTest {
 protected:
  // Needs start() to have run, because it takes a weak handle from the sidebar.
  void open_rows() {
    auto rows = t.app().new_entity<Rows>([&](auto&) { return Rows{sidebar->downgrade()}; });
    auto r = kit::Root::make(t.app(), gui::AnyView(rows));
    rows_window.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }));
    t.run_until_parked();
  }
  std::optional<gui::TestWindow> rows_window;
};

TEST_F(Hosts, RightPressOpensTheRowsOwnMenuLeftPressNever) {
  start();
  open_rows();
  rows_window->simulate_click("context-menu-group-header:g-product");
  t.run_until_parked();
  // The left press is checked first: once a right press has opened the menu, this check could no
  // longer tell the two buttons apart.
  EXPECT_FALSE(rows_window->bounds_of("menu-row-Delete group"));
  rows_window->simulate_click("context-menu-group-header:g-product", gui::MouseButton::Right);
  t.run_until_parked();
  EXPECT_TRUE(rows_window->bounds_of("menu-row-Delete group"));
  EXPECT_FALSE(rows_window->bounds_of("menu-row-Open in new tab"));

  clear_log();
  rows_window->simulate_click("menu-row-Delete group");
  t.run_until_parked();
  // Choosing the entry raises a question for the user to confirm; the test looks at that question
  // and does not answer it.
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].confirm_label, "Delete group");
}

TEST_F(Hosts, RowThatOpensInANewTabLeadsWithTheHeadAlone) {
  start();
  open_rows();
  EXPECT_TRUE(rows_window->bounds_of("plain-row"));
  EXPECT_FALSE(rows_window->bounds_of("context-menu-plain-row"));  // nothing to offer: no menu of its own
  rows_window->simulate_click("context-menu-page-row", gui::MouseButton::Right);
  t.run_until_parked();
  EXPECT_TRUE(rows_window->bounds_of("menu-row-Open in new tab"));
  // Emptied here so that the size check below counts just what the menu entry sends.
  events.clear();
  rows_window->simulate_click("menu-row-Open in new tab");
  t.run_until_parked();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<OpenTargetAgain>(events[0]));
}

}  // namespace

namespace {

// Here the window's root is the sidebar itself, since these menus are opened through the Sidebar
// and drawn by it, not by a wrapped row.
class ButtonMenus : public SidebarTest {
 protected:
  // A window that draws the sidebar itself.
  void open_sidebar_window() {
    auto r = kit::Root::make(t.app(), gui::AnyView(*sidebar));
    sidebar_window.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }));
    t.run_until_parked();
  }
  // Lends f the sidebar, its window and its context together by nesting the sidebar's update in
  // the window's. It draws afterwards, so that bounds_of reads a frame that holds whatever f
  // opened.
  void in_sidebar_window(const std::function<void(Sidebar&, gui::Window&, gui::Context<Sidebar>&)>& f) {
    t.app().update_window(sidebar_window->id(), [&](gui::Window& w, gui::App& a) {
      sidebar->update(a, [&](Sidebar& s, gui::Context<Sidebar>& c) { f(s, w, c); });
    });
    t.run_until_parked();
    sidebar_window->draw();
  }
  std::optional<gui::TestWindow> sidebar_window;
};

TEST_F(ButtonMenus, TheSidebarDrawsItsButtonMenuWhereItOpened) {
  start();
  open_sidebar_window();
  // The button covers y 100 to 124, so with the gap the menu starts at 100 + 24 + 4 = 128. The row
  // may lie up to 40 px lower, which leaves room for the menu's own padding.
  const gui::Bounds<gui::Pixels> button{{gui::px(40), gui::px(100)}, {gui::px(24), gui::px(24)}};
  in_sidebar_window([&](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& c) { open_section_create_menu(s, "spaces", button, w, c); });
  auto row = sidebar_window->bounds_of("menu-row-New space");
  ASSERT_TRUE(row);
  EXPECT_GE(row->origin.y.value, 128.f);  // 4 px below the button
  EXPECT_LT(row->origin.y.value, 128.f + 40.f);
  EXPECT_GE(row->origin.x.value, 40.f);

}

TEST_F(ButtonMenus, SettingsChordChoosesTheOpenMenusEntry) {
  start();
  // The chord is registered before its first use, so the silence after the first "g s" comes from
  // the closed menu and not from a missing key binding.
  register_menu_chords(t.app());
  open_sidebar_window();
  events.clear();
  sidebar_window->simulate_keystrokes("g s");  // no menu: nothing
  EXPECT_TRUE(events.empty());
  in_sidebar_window([](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& c) { open_workspace_menu(s, w, c); });
  ASSERT_TRUE(sidebar_window->bounds_of("menu-row-Settings"));
  sidebar_window->simulate_keystrokes("g s");
  ASSERT_FALSE(events.empty());
  ASSERT_TRUE(std::holds_alternative<OpenTarget>(events.back()));
  EXPECT_EQ(std::get<OpenTarget>(events.back()).target, SidebarTarget{state::page::Settings{"w-demo"}});
}

}  // namespace

