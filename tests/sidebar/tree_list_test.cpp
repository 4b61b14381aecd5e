// The tree as lines of the sidebar's virtual list: its rows and folds, guides drawn per row, only
// the rows in view built, and drops through the row targets.
#include <gtest/gtest.h>

#include "tree_support.h"
#include "kit/root.h"
#include "views/sidebar/render_parts.h"
#include "views/sidebar/tree_list.h"

using namespace sidebar;
using namespace tree_test;

namespace {

class TreeList : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    route(R"({"method": "*", "path": "/api/{a}/{b}", "status": 204})");
    route(R"({"method": "*", "path": "/api/{a}/{b}/{c}", "status": 204})");
    show();
  }
};

TEST_F(TreeList, ShowsTheDemoTreeWithItsFolds) {
  EXPECT_EQ(text("group.g-product.name"), no_spaces("Product"));
  EXPECT_TRUE(shown("row.s-web"));
  EXPECT_TRUE(shown("row.s-web-fix"));
  EXPECT_FALSE(shown("row.s-notes"));
  EXPECT_EQ(text("tab.t-web-2.label"), no_spaces("Fix the login redirect"));  // c-login's row, with its tab's title
  // Rows are indented by guide level: a space under its group, the checkout's branch row under
  // its space (web has a worktree), its tabs under the branch row.
  float group_x = window->bounds_of("group.g-product")->origin.x.value;
  EXPECT_FLOAT_EQ(window->bounds_of("row.s-web")->origin.x.value - group_x, 27);
  EXPECT_FLOAT_EQ(window->bounds_of("branch-row-s-web")->origin.x.value - group_x, 54);
  EXPECT_FLOAT_EQ(window->bounds_of("tab.t-web-1")->origin.x.value - group_x, 81);
  EXPECT_FLOAT_EQ(window->bounds_of("row.s-web-fix")->origin.x.value - group_x, 54);
  window->simulate_click("group.g-product");
  t.run_until_parked();
  EXPECT_FALSE(shown("row.s-web"));
}

TEST(TreeLines, GuidesRunOnUntilTheLastChild) {
  // Space a: tabs t1, t2 and a child space c with one tab; space b after it, in one group.
  auto c = space("c", "child", {tab("tc", "c", 1, "deep")}, api::SpaceKind::Worktree);
  auto a = space("a", "alpha", {tab("t1", "a", 1, "one"), tab("t2", "a", 2, "two")});
  a.children = {c};
  api::SpaceListing l;
  l.groups = {group("g", "G", {a, space("b", "beta")})};
  Sidebar s(api::ApiClient(corvex::remote::Connection::create(corvex::remote::Host{})), std::string("w"), std::nullopt);
  auto lines = tree_lines(s, l);
  struct Want {
    TreeLine::Kind kind;
    std::uint32_t depth;
    std::uint32_t continues;
    bool last;
  };
  using K = TreeLine::Kind;
  const Want want[] = {
      {K::GroupHeader, 0, 0, false}, {K::Space, 1, 0, false},  // a: more spaces follow
      {K::Tab, 2, 1, false},         {K::Tab, 2, 1, false},  {K::Space, 2, 1, true},  // c, the last child of a
      {K::Tab, 3, 1, true},                                                     // c's tab: a's line runs on, c's does not
      {K::Space, 1, 0, true},                                                   // b ends the group's line
  };
  ASSERT_EQ(lines.size(), std::size(want));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].kind, want[i].kind) << i;
    EXPECT_EQ(lines[i].depth, want[i].depth) << i;
    EXPECT_EQ(lines[i].continues, want[i].continues) << i;
    EXPECT_EQ(lines[i].last, want[i].last) << i;
  }
}

TEST_F(TreeList, BuildsOnlyTheRowsInView) {
  api::SpaceListing l;
  for (int i = 0; i < 200; ++i) l.ungrouped.push_back(space("s" + std::to_string(i), "space " + std::to_string(i)));
  use_listing(l);
  EXPECT_TRUE(shown("row.s0"));
  EXPECT_FALSE(shown("row.s150"));
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) {
    // The spaces tab's list: its navigation block and section header come before the tree's lines.
    frame_cells(s).spaces_list.scroll_to_item(150);
    cx.notify();
  });
  EXPECT_TRUE(shown("row.s150"));
}

TEST_F(TreeList, GroupDraggedOntoAHeaderMovesByTheBlock) {
  api::SpaceListing l;
  l.groups = {group("g1", "One", {space("a", "alpha")}), group("g2", "Two", {space("b", "beta")})};
  l.ungrouped = {space("d", "delta")};
  use_listing(l);
  clear_log();
  drag("group.g2", "group.g1", 0.25f, false);
  EXPECT_TRUE(shown("group-block:g1.drop-above"));
  window->simulate_mouse_up(window->center_of("group.g1") - gui::Point<gui::Pixels>{gui::px(0), gui::px(7)});
  t.run_until_parked();
  EXPECT_EQ(writes(), R"(PATCH /api/groups/g2 {"index":0};)");
  use_listing(l);
  // A grouped space dragged shows the ungroup zone after the list.
  drag("row.a", "row.d", 0.5f, false);
  EXPECT_TRUE(shown("ungroup-zone"));
}

}  // namespace
