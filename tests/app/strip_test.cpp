// The app tab strip as the user meets it: showing, closing with the hold, drags and drops, the
// tab menu and renaming, titles.
#include "root_fixture.h"
#include "../support/scene_text.h"
#include "../support/ui_fixture.h"
#include "gui/window.h"
#include "kit/text_editor.h"
#include "views/app/tabs.h"
#include "views/sidebar/drops.h"

namespace {

// A session with tabs t0..t{n-1} on the demo workspace's Home-like pages; the first `pins` pinned.
std::string session_with_tabs(int n, int pins, const std::string& active = "t0", const std::string& closed = "[]") {
  std::string tabs;
  for (int i = 0; i < n; ++i) {
    tabs += std::string(i ? "," : "") + R"({"id": "t)" + std::to_string(i) +
            R"(", "location": {"workspace": "w-demo", "page": {"kind": "issue", "id": "i-)" + std::to_string(i) +
            R"("}}, "title": "Tab )" + std::to_string(i) + R"(", "pinned": )" + (i < pins ? "true" : "false") + "}";
  }
  return R"({"workspace": "w-demo", "pages": {}, "folds": {}, "app_tabs": {"tabs": [)" + tabs + R"(], "active": ")" +
         active + R"(", "closed": )" + closed + "}}";
}

class StripTest : public RootTest {
 protected:
  std::vector<std::string> ids() {
    std::vector<std::string> out;
    for (const auto& t : root().session.app_tabs.tabs) out.push_back(t.id);
    return out;
  }
  gui::Point<gui::Pixels> center(const std::string& id) {
    window_->draw();
    return window_->center_of(id);
  }
  // Drags tab `from` so that it is let go at `to` (window pixels).
  void drag_tab_to(const std::string& from, gui::Point<gui::Pixels> to) {
    window_->simulate_drag_to(center("app-tab-" + from), to);
    settle();
  }
  void start_drag(std::type_index type, std::shared_ptr<void> value) {
    window_->window().start_drag(type, std::move(value), gui::AnyView(), {});
  }
};

TEST(AppTabsInsertion, IndexAndClampTable) {
  // Three tabs of 100 px from x 0, midpoints 50, 150, 250; the new-tab button at 310.
  std::vector<app_tabs::Extent> tabs{{0, 100}, {100, 100}, {200, 100}};
  struct Case {
    float x;
    std::optional<std::size_t> dragged;
    std::pair<std::size_t, std::size_t> range;
    std::size_t index;
    bool unchanged;
  };
  for (const Case& c : {
           Case{10, std::nullopt, {0, 3}, 0, false},
           Case{50, std::nullopt, {0, 3}, 0, false},   // at the midpoint: before that tab
           Case{51, std::nullopt, {0, 3}, 1, false},
           Case{290, std::nullopt, {0, 3}, 3, false},
           Case{320, std::nullopt, {0, 3}, 3, false},  // right of the new-tab button
           Case{10, 2, {1, 3}, 1, false},              // an unpinned tab stops after the pinned one
           Case{290, 0, {0, 1}, 1, true},              // a pinned tab stays among the pinned
           Case{120, 1, {0, 3}, 1, true},              // over its own place
           Case{10, std::nullopt, {2, 1}, 2, false},   // the upper bound is at least the lower
       }) {
    SCOPED_TRACE(c.x);
    auto r = app_tabs::insertion_index(tabs, c.dragged, c.range, 310.0f, c.x);
    EXPECT_EQ(r.index, c.index);
    EXPECT_EQ(r.unchanged, c.unchanged);
  }
}

TEST_F(StripTest, HiddenWithOneTabShownWithSeveralAndWhileAPageIsDragged) {
  open(session_with_tabs(1, 0));
  window_->draw();
  EXPECT_FALSE(window_->bounds_of("app-tabs"));
  start_drag(typeid(app::IssueDrag), std::make_shared<app::IssueDrag>(app::IssueDrag{"i-3"}));
  window_->simulate_mouse_move(center("main-area"), gui::MouseButton::Left);
  settle();
  window_->draw();
  EXPECT_TRUE(root().item_drag_active);
  EXPECT_TRUE(window_->bounds_of("app-tabs"));
  EXPECT_TRUE(window_->bounds_of("app-tab-new"));
}

TEST_F(StripTest, CloseButtonsHoldTheRoomUntilThePointerLeaves) {
  open(session_with_tabs(7, 1));
  for (const char* id : {"t1", "t2", "t3"}) {
    window_->simulate_click(std::string("app-tab-close-button-") + id);
    settle();
  }
  EXPECT_EQ(ids(), (std::vector<std::string>{"t0", "t4", "t5", "t6"}));
  window_->draw();
  for (int n = 0; n < 3; ++n) EXPECT_TRUE(window_->bounds_of("app-tab-held-" + std::to_string(n))) << n;
  EXPECT_FALSE(window_->bounds_of("app-tab-held-3"));
  // The remaining tabs kept their places.
  window_->simulate_mouse_move(center("main-page"));
  settle();
  window_->draw();
  EXPECT_FALSE(window_->bounds_of("app-tab-held-0"));
  EXPECT_FALSE(root().held_tab_count);
  // The session file holds the closes.
  auto saved = state::Session::load(session_path());
  EXPECT_EQ(saved.app_tabs.tabs.size(), 4u);
}

TEST_F(StripTest, PinnedClosesMiddleClickAndTheLastTabButOne) {
  open(session_with_tabs(3, 1));
  window_->simulate_click("app-tab-close-button-t0");  // pinned: no hold
  settle();
  EXPECT_FALSE(root().held_tab_count);
  window_->simulate_click("app-tab-t2", gui::MouseButton::Middle);
  settle();
  EXPECT_EQ(ids(), (std::vector<std::string>{"t1"}));
  window_->draw();
  EXPECT_FALSE(window_->bounds_of("app-tabs"));
  EXPECT_FALSE(root().held_tab_count);
  // The last tab is never closed.
  with([](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) { me.close_app_tab("t1", w, c); });
  EXPECT_EQ(ids(), (std::vector<std::string>{"t1"}));
  EXPECT_EQ(root().closed.marks(), std::vector<state::app_tabs::CloseMark>(2, state::app_tabs::CloseMark::AppTab));
}

TEST_F(StripTest, ClickActivatesAndShowsTheTabsPage) {
  open(session_with_tabs(3, 0));
  window_->simulate_click("app-tab-t2");
  settle();
  EXPECT_EQ(root().session.app_tabs.active, "t2");
  EXPECT_EQ(location(), state::PageLocation(state::page::Issue{"i-2"}));
}

TEST_F(StripTest, DraggingTabsStaysInsideTheirGroup) {
  open(session_with_tabs(4, 2));
  // An unpinned tab let go left of the pinned ones lands right after the last pinned tab.
  gui::Point<gui::Pixels> left_edge = window_->bounds_of("app-tab-t0")->origin;
  left_edge.x = left_edge.x + gui::px(2);
  left_edge.y = left_edge.y + gui::px(10);
  drag_tab_to("t3", left_edge);
  EXPECT_EQ(ids(), (std::vector<std::string>{"t0", "t1", "t3", "t2"}));
  // A pinned tab cannot go among the unpinned ones.
  drag_tab_to("t0", center("app-tab-new"));
  EXPECT_EQ(ids(), (std::vector<std::string>{"t1", "t0", "t3", "t2"}));
}

TEST_F(StripTest, DraggingOverItsOwnPlaceShowsNoMarkerAndDroppingThereActivates) {
  open(session_with_tabs(3, 0));
  gui::Point<gui::Pixels> at = center("app-tab-t1");
  window_->simulate_drag_to(at, {at.x + gui::px(3), at.y}, false);
  settle();
  EXPECT_FALSE(root().tab_drop_index);
  window_->simulate_mouse_up({at.x + gui::px(3), at.y});
  settle();
  EXPECT_EQ(ids(), (std::vector<std::string>{"t0", "t1", "t2"}));
  EXPECT_EQ(root().session.app_tabs.active, "t1");
}

TEST_F(StripTest, DroppingAnIssueBetweenTheSecondAndThirdTabOpensItThere) {
  open(session_with_tabs(3, 0));
  auto b1 = *window_->bounds_of("app-tab-t1");
  auto b2 = *window_->bounds_of("app-tab-t2");
  gui::Point<gui::Pixels> gap{(b1.origin.x + b1.size.width + b2.origin.x) / 2.0f, b1.origin.y + gui::px(10)};
  start_drag(typeid(app::IssueDrag), std::make_shared<app::IssueDrag>(app::IssueDrag{"i-9"}));
  window_->simulate_mouse_move(gap, gui::MouseButton::Left);
  settle();
  EXPECT_EQ(root().tab_drop_index, std::optional<std::size_t>(2));
  window_->simulate_mouse_up(gap);
  settle();
  const auto& tabs = root().session.app_tabs;
  ASSERT_EQ(tabs.tabs.size(), 4u);
  EXPECT_EQ(tabs.tabs[2].location.page, state::SavedPage(state::saved::Issue{"i-9"}));
  EXPECT_EQ(tabs.active, tabs.tabs[2].id);
  EXPECT_EQ(location(), state::PageLocation(state::page::Issue{"i-9"}));
  EXPECT_FALSE(root().item_drag_active);
  EXPECT_FALSE(root().tab_drop_index);
}

// The active tab of a strip too long for its window is scrolled into view.
TEST_F(StripTest, TheActiveTabIsBroughtIntoView) {
  open(session_with_tabs(20, 0, "t0"));
  with([](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) { me.activate_app_tab("t19", w, c); });
  settle();
  window_->draw();
  const auto list = window_->bounds_of("app-tab-list"), last = window_->bounds_of("app-tab-t19");
  ASSERT_TRUE(list && last);
  EXPECT_GE(last->left(), list->left());
  EXPECT_LE(last->right(), list->right() + gui::px(0.5f));
}

// A tab opened from the new-tab search lands at the end of a full strip and is the one shown.
TEST_F(StripTest, ATabOpenedAtTheEndOfAFullStripIsBroughtIntoView) {
  open(session_with_tabs(20, 0, "t0"));
  window_->draw();
  with([](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) {
    me.open_in_new_app_tab(state::SavedPage(state::saved::Graph{}), std::nullopt, w, c);
  });
  settle();
  window_->draw();
  const std::string id = root().session.app_tabs.active;
  ASSERT_EQ(id, root().session.app_tabs.tabs.back().id);
  const auto list = window_->bounds_of("app-tab-list"), tab = window_->bounds_of("app-tab-" + id);
  ASSERT_TRUE(list && tab);
  EXPECT_GE(tab->left(), list->left());
  EXPECT_LE(tab->right(), list->right() + gui::px(0.5f));
}

TEST_F(StripTest, MenuPinsClosesOthersAndReopens) {
  open(session_with_tabs(4, 1, "t0"));
  window_->simulate_click("app-tab-t2", gui::MouseButton::Right);
  window_->draw();
  ASSERT_TRUE(window_->bounds_of("menu-row-Pin tab"));
  EXPECT_FALSE(window_->bounds_of("menu-row-Reset name"));
  window_->simulate_click("menu-row-Pin tab");
  settle();
  EXPECT_EQ(ids(), (std::vector<std::string>{"t0", "t2", "t1", "t3"}));
  // Close other tabs on a pinned tab keeps the pinned ones and shows that tab's page.
  window_->simulate_click("app-tab-t2", gui::MouseButton::Right);
  window_->draw();
  window_->simulate_click("menu-row-Close other tabs");
  settle();
  EXPECT_EQ(ids(), (std::vector<std::string>{"t0", "t2"}));
  EXPECT_EQ(root().session.app_tabs.active, "t2");
  EXPECT_EQ(location(), state::PageLocation(state::page::Issue{"i-2"}));
  // Reopen brings the last closed unpinned tab back after the pinned ones, and shows it.
  window_->simulate_click("app-tab-t0", gui::MouseButton::Right);
  window_->draw();
  window_->simulate_click("menu-row-Reopen closed tab");
  settle();
  ASSERT_EQ(ids().size(), 3u);
  const state::AppTab& back = root().session.app_tabs.tabs[2];
  EXPECT_FALSE(back.pinned);
  EXPECT_EQ(root().session.app_tabs.active, back.id);
  EXPECT_EQ(location(), state::PageLocation(state::page::Issue{"i-" + back.id.substr(1)}));
  // The menu's close makes no hold.
  window_->simulate_click("app-tab-t0", gui::MouseButton::Right);
  window_->draw();
  window_->simulate_click("menu-row-Close tab");
  settle();
  EXPECT_FALSE(root().held_tab_count);
  EXPECT_EQ(ids().size(), 2u);
}

// The name field takes the title's place: the title's text size, within the tab's own height.
TEST_F(StripTest, TheNameFieldStandsInTheTitlesLine) {
  // The active tab shows an issue the demo has: a start on one it lacks would give way to Home.
  open(session_with_tabs(2, 0, "t1"));
  window_->simulate_click("app-tab-t0", gui::MouseButton::Left, 2);
  settle();
  ASSERT_TRUE(root().renaming_app_tab);
  window_->draw();
  auto tab = window_->bounds_of("app-tab-t0");
  auto field = window_->bounds_of("app-tab-rename-t0");
  ASSERT_TRUE(tab && field);
  EXPECT_GE(field->origin.y.value, tab->origin.y.value);
  EXPECT_LE(field->origin.y.value + field->size.height.value, tab->origin.y.value + tab->size.height.value);
  auto typed = views_test::glyph_sprite(*window_, "app-tab-rename-t0", 'a');
  auto title = views_test::glyph_sprite(*window_, "app-tab-title-t1", 'a');
  ASSERT_TRUE(typed && title);
  EXPECT_EQ(typed->bounds.size.height, title->bounds.size.height);
}

TEST_F(StripTest, RenameByDoubleClickAndFromTheMenu) {
  open(session_with_tabs(2, 0));
  window_->simulate_click("app-tab-t1", gui::MouseButton::Left, 2);
  settle();
  ASSERT_TRUE(root().renaming_app_tab);
  EXPECT_EQ(root().session.app_tabs.active, "t0");  // a double click does not activate
  window_->draw();
  EXPECT_TRUE(window_->bounds_of("app-tab-rename-t1"));
  // Enter on the unchanged title changes nothing.
  window_->draw();
  window_->simulate_keystrokes("enter");
  settle();
  EXPECT_FALSE(root().renaming_app_tab);
  EXPECT_FALSE(root().session.app_tabs.tabs[1].name);
  // From the menu: the field keeps the focus after the menu closed; a typed name sticks.
  window_->simulate_click("app-tab-t1", gui::MouseButton::Right);
  window_->draw();
  window_->simulate_click("menu-row-Rename tab");
  settle();
  ASSERT_TRUE(root().renaming_app_tab);
  EXPECT_TRUE(root().renaming_app_tab->field.read(t_.app()).focus_handle().is_focused(window_->window()));
  window_->draw();
  window_->simulate_keystrokes("ctrl-a");
  window_->simulate_input("  Mine ");
  window_->simulate_keystrokes("enter");
  settle();
  EXPECT_EQ(root().session.app_tabs.tabs[1].name, std::optional<std::string>("Mine"));
  EXPECT_EQ(root().app_tab_title(root().session.app_tabs.tabs[1], t_.app()).title, "Mine");
  // Only spaces remove the name; Escape ends an edit without a change.
  with([](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) { me.start_app_tab_rename("t1", w, c); });
  window_->draw();
  window_->simulate_keystrokes("ctrl-a");
  window_->simulate_input("   ");
  window_->simulate_keystrokes("enter");
  settle();
  EXPECT_FALSE(root().session.app_tabs.tabs[1].name);
  with([](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) { me.start_app_tab_rename("t1", w, c); });
  window_->draw();
  window_->simulate_input("x");
  window_->simulate_keystrokes("escape");
  settle();
  EXPECT_FALSE(root().renaming_app_tab);
  EXPECT_FALSE(root().session.app_tabs.tabs[1].name);
}

// A name field no longer drawn keeps no keys: its tab closed drops the edit, and the strip
// hidden by closing the other tab keeps what was typed, as leaving the field does.
TEST_F(StripTest, ClosingUnderAnEditEndsIt) {
  open(session_with_tabs(3, 0));
  window_->simulate_click("app-tab-t1", gui::MouseButton::Left, 2);
  settle();
  window_->draw();
  window_->simulate_input("x");
  window_->simulate_click("app-tab-t1", gui::MouseButton::Middle);
  settle();
  EXPECT_FALSE(root().renaming_app_tab);
  window_->simulate_click("app-tab-t0", gui::MouseButton::Right);
  window_->draw();
  window_->simulate_click("menu-row-Reopen closed tab");
  settle();
  window_->draw();
  ASSERT_EQ(ids(), (std::vector<std::string>{"t0", "t1", "t2"}));
  EXPECT_TRUE(window_->bounds_of("app-tab-title-t1"));
  EXPECT_FALSE(window_->bounds_of("app-tab-rename-t1"));
  EXPECT_FALSE(root().session.app_tabs.tabs[1].name);

  window_->simulate_click("app-tab-close-button-t2");
  settle();
  window_->simulate_click("app-tab-t1", gui::MouseButton::Left, 2);
  settle();
  window_->draw();
  window_->simulate_keystrokes("ctrl-a");
  window_->simulate_input("Mine");
  window_->simulate_click("app-tab-close-button-t0");
  settle();
  window_->draw();
  EXPECT_FALSE(window_->bounds_of("app-tabs"));
  EXPECT_FALSE(root().renaming_app_tab);
  EXPECT_EQ(root().session.app_tabs.tabs[0].name, std::optional<std::string>("Mine"));
  EXPECT_TRUE(root().focus_handle.is_focused(window_->window()));
}

TEST_F(StripTest, TitlesComeFromTheSidebarAndAreCachedPerPage) {
  std::string session = R"({"workspace": "w-demo", "pages": {}, "folds": {}, "app_tabs": {"tabs": [
    {"id": "a", "location": {"workspace": "w-demo", "page": {"kind": "overview", "space": "s-web"}}, "title": ""},
    {"id": "b", "location": {"workspace": "general", "page": {"kind": "graph"}}, "title": "Stored"},
    {"id": "c", "location": {"workspace": "w-demo", "page": {"kind": "home"}}, "title": ""}], "active": "a"}})";
  open(session);
  auto tab = [&](std::size_t i) { return root().session.app_tabs.tabs[i]; };
  std::string web = find_space("s-web")->name;
  EXPECT_EQ(root().app_tab_title(tab(0), t_.app()).title, web + " \u00b7 Overview");
  EXPECT_EQ(root().app_tab_title(tab(1), t_.app()).title, "Stored");
  EXPECT_EQ(root().app_tab_title(tab(2), t_.app()).title, "Home");
  EXPECT_EQ(root().app_tab_title(tab(1), t_.app()).icon, "graph");
  // With the sidebar no longer knowing the space, the cached title of that same page stands.
  sidebar().listing.reset();
  EXPECT_EQ(root().app_tab_title(tab(0), t_.app()).title, web + " \u00b7 Overview");
  // Two workspaces: badges, the general one among them.
  window_->draw();
  EXPECT_TRUE(window_->bounds_of("app-tab-workspace-b"));
  EXPECT_TRUE(window_->bounds_of("app-tab-workspace-a"));
  // The demo workspace's own icon, as the workspace switcher draws it: its letter tile.
  EXPECT_EQ(scene_text(*window_, "app-tab-workspace-a"), "D");
}

}  // namespace

namespace {

TEST_F(StripTest, TheBannerIsBuiltOnceForTheRoot) {
  open(session_with_tabs(2, 0));
  gui::EntityId banner = root().reconnecting.id();
  open_item(state::page::Issue{"i-1"});
  settle();
  window_->simulate_click("app-tab-t1");
  settle();
  EXPECT_EQ(root().reconnecting.id(), banner);
  EXPECT_TRUE(window_->bounds_of("reconnecting"));
}

}  // namespace

namespace {

TEST_F(StripTest, EveryPageCarryingDragOpensItsPageAtTheEnd) {
  struct Case {
    const char* name;
    std::type_index type;
    std::shared_ptr<void> value;
    std::optional<state::SavedPage> page;  // none: the drag names no page and is refused
  };
  using K = sidebar::DragPayload::Kind;
  std::vector<Case> cases{
      {"sidebar space", typeid(sidebar::DragPayload), std::make_shared<sidebar::DragPayload>(sidebar::DragPayload{K::Space, "s-api"}),
       state::SavedPage(state::saved::Space{"s-api", std::nullopt, std::nullopt})},
      {"sidebar group", typeid(sidebar::DragPayload), std::make_shared<sidebar::DragPayload>(sidebar::DragPayload{K::Group, "g-1"}),
       std::nullopt},
      {"page link", typeid(app::PageLinkDrag),
       std::make_shared<app::PageLinkDrag>(app::PageLinkDrag{state::page::Graph{}, "Graph"}), state::SavedPage(state::saved::Graph{})},
      {"workbench tab", typeid(app::WorkbenchTabDrag),
       std::make_shared<app::WorkbenchTabDrag>(app::WorkbenchTabDrag{"s-web", "t-web-2", "two"}),
       state::SavedPage(state::saved::Space{"s-web", "t-web-2", std::nullopt})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(session_with_tabs(2, 0));
    gui::Point<gui::Pixels> end = center("app-tab-new");
    start_drag(c.type, c.value);
    window_->simulate_mouse_move(end, gui::MouseButton::Left);
    settle();
    window_->simulate_mouse_up(end);
    settle();
    const auto& tabs = root().session.app_tabs.tabs;
    if (!c.page) {
      EXPECT_EQ(tabs.size(), 2u);
    } else {
      ASSERT_EQ(tabs.size(), 3u);
      const auto* space = std::get_if<state::saved::Space>(&*c.page);
      const auto* opened = std::get_if<state::saved::Space>(&tabs[2].location.page);
      if (space && opened) {
        // The workbench shown then records the tab and pane it settled on.
        EXPECT_EQ(opened->space, space->space);
        if (space->tab) {
          EXPECT_EQ(opened->tab, space->tab);
        }
      } else {
        EXPECT_EQ(tabs[2].location.page, *c.page);
      }
      EXPECT_EQ(root().session.app_tabs.active, tabs[2].id);
    }
    EXPECT_FALSE(root().item_drag_active);
    t_.app().close_window(window_->id());
    window_.reset();
  }
}

}  // namespace

namespace {

// A row of the sidebar's document tree dropped on the strip opens that row's page in the new tab:
// the document's own page for a document, the folder's listing for a folder.
TEST_F(StripTest, ADocumentRowDroppedOnTheStripOpensItsOwnPage) {
  struct Case {
    const char* row;
    state::SavedPage page;
    app::PageKind kind;
    const char* shown;  // on the page opened
  };
  const std::vector<Case> cases{
      {"doc-d-arch", state::SavedPage(state::saved::Document{"d-arch"}), app::PageKind::Editor, "Architecture"},
      {"doc-d-guides", state::SavedPage(state::saved::Folder{"d-guides"}), app::PageKind::Listing, "Guides"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    open(session_with_tabs(2, 0));
    click("brain-view");  // the sidebar's Documents view, with the document tree
    for (int i = 0; i < 200 && !window_->bounds_of(c.row); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      settle();
      window_->draw();
    }
    ASSERT_TRUE(window_->bounds_of(c.row));
    window_->simulate_drag_to(window_->center_of(c.row), center("app-tab-new"));
    settle();
    const auto& tabs = root().session.app_tabs.tabs;
    ASSERT_EQ(tabs.size(), 3u);
    EXPECT_EQ(tabs[2].location.page, c.page);
    EXPECT_EQ(root().session.app_tabs.active, tabs[2].id);
    EXPECT_EQ(kind(), c.kind);
    for (int i = 0; i < 200 && scene_text(*window_, "main-page").find(no_spaces(c.shown)) == std::string::npos; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      settle();
      window_->draw();
    }
    EXPECT_NE(scene_text(*window_, "main-page").find(no_spaces(c.shown)), std::string::npos);
    t_.app().close_window(window_->id());
    window_.reset();
  }
}

}  // namespace
