// Fold state: restoring a stored snapshot, folding rows, and the tabs pinned under folded rows.
#include <gtest/gtest.h>

#include "view_support.h"
#include "views/sidebar/folds.h"

using namespace sidebar;
using namespace sidebar_view_test;

namespace {

using Folds = SidebarViewTest;

TEST_F(Folds, RestoringReplacesTheWholeFoldState) {
  start();
  struct Case {
    const char* name;
    std::optional<state::Folds> stored;
    std::set<std::string> folded;
    std::set<std::string> open_folders;
    std::size_t pins;
  };
  state::Folds old;
  old.collapsed = {"project.g-1", "space.s-web", "space.s-web", "my.project.x"};
  old.open_folders = {"folder.a"};
  old.tab_pins = {{"group.g-1", {state::Pin{"s-web", "t-web-1"}}}};
  const Case cases[] = {
      {"none stored", std::nullopt, {}, {}, 0},
      {"older keys renamed, duplicates merged", old, {"group.g-1", "space.s-web", "my.project.x"}, {"folder.a"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    with_sidebar([&](Sidebar& s, gui::Context<Sidebar>& cx) {
      s.folded = {"section.spaces"};
      s.open_folders = {"folder.z"};
      s.tab_pins = {{"x", {}}};
      restore_folds(s, c.stored, cx);
      EXPECT_EQ(s.tab_pins.size(), c.pins);  // the next frame keeps only pins of rows still shown
    });
    EXPECT_EQ(read().folded, c.folded);
    EXPECT_EQ(read().open_folders, c.open_folders);
  }
  // What the session keeps gives the same state back.
  auto snap = fold_snapshot(read());
  with_sidebar([&](Sidebar& s, gui::Context<Sidebar>& cx) { restore_folds(s, snap, cx); });
  EXPECT_EQ(fold_snapshot(read()), snap);
}

TEST_F(Folds, TheShownTabIsPinnedUnderItsFoldedGroupUntilItCloses) {
  start();
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) {
    s.open_target = state::page::Space{"s-web"};
    s.shown_tab_id = "t-web-2";
  });
  events.clear();
  click("group.g-product");  // folds the group
  ASSERT_TRUE(read().folded.count("group.g-product"));
  TabPins want = {{"group.g-product", {state::Pin{"s-web", "t-web-2"}}}};
  EXPECT_EQ(read().tab_pins, want);
  EXPECT_EQ(events_of<FoldsChanged>().size(), 2u);  // the fold, then the new pin
  events.clear();
  with_sidebar([](Sidebar&, gui::Context<Sidebar>&) {});
  draw();
  EXPECT_TRUE(events_of<FoldsChanged>().empty());  // unchanged pins say nothing

  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) { s.shown_tab_id = "t-web-3"; });
  draw();
  want["group.g-product"].push_back(state::Pin{"s-web", "t-web-3"});
  EXPECT_EQ(read().tab_pins, want);

  // Closing the first pinned tab drops its pair at the next frame.
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>& cx) {
    auto& tabs = s.listing->groups[0].spaces[0].tabs;
    std::erase_if(tabs, [](const api::TabSummary& tab) { return tab.id == "t-web-2"; });
    cx.notify();
  });
  draw();
  TabPins after = {{"group.g-product", {state::Pin{"s-web", "t-web-3"}}}};
  EXPECT_EQ(read().tab_pins, after);

  // A folded key with nothing pinned has no entry; unfolding drops the key's pins.
  click("group.g-product");
  EXPECT_TRUE(read().tab_pins.empty());
}

TEST_F(Folds, FoldingTheSpacesSectionHidesItsRows) {
  start();
  EXPECT_TRUE(shown("row.s-web"));
  click("section-header-spaces");
  EXPECT_FALSE(shown("row.s-web"));
  EXPECT_TRUE(shown("spaces-tail"));
  EXPECT_EQ(fold_snapshot(read()).collapsed, std::vector<std::string>{"section.spaces"});
  click("section-header-spaces");
  EXPECT_TRUE(shown("row.s-web"));
}

// In the General view too the folded section keeps the open space in view, and only it.
TEST_F(Folds, TheFoldedSpacesSectionOfTheGeneralViewKeepsTheOpenSpace) {
  start();
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>& cx) {
    s.show_all_workspaces(cx);
    s.open_target = state::page::Space{"s-web"};
    s.shown_tab_id = "t-web-2";
  });
  t.run_until_parked();
  ASSERT_FALSE(read().workspace_listings.empty());
  EXPECT_TRUE(shown("row.s-web"));
  EXPECT_TRUE(shown("row.s-api"));
  click("section-header-spaces");
  ASSERT_TRUE(read().folded.count("section.spaces"));
  EXPECT_TRUE(shown("row.s-web"));
  EXPECT_FALSE(shown("row.s-api"));
}

}  // namespace
