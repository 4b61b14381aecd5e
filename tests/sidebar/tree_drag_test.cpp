// Dragging tree rows: the indicator each target shows, the kinds each takes, and the hub call of
// each drop.
#include <gtest/gtest.h>

#include "tree_support.h"
#include "../support/ui_fixture.h"
#include "views/ui/common.h"

using namespace sidebar;
using namespace tree_test;

namespace {

class TreeDrag : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    route(R"({"method": "PATCH", "path": "/api/tabs/{id}/position", "body": []})");
    route(R"({"method": "*", "path": "/api/{a}/{b}", "status": 204})");
    route(R"({"method": "*", "path": "/api/{a}/{b}/{c}", "status": 204})");
    show();
    // g1 (a, b), the ungrouped space d, then g2 (c).
    listing.groups = {group("g1", "One", {space("a", "alpha", {tab("t1", "a", 1, "one"), tab("t2", "a", 2, "two")}),
                                          space("b", "beta")}),
                      group("g2", "Two", {space("c", "gamma")})};
    listing.ungrouped = {space("d", "delta")};
    listing.order = {"g1", "d", "g2"};
    use_listing(listing);
    clear_log();
  }
  // Drags and drops, then the writes the hub saw.
  std::string drop(std::string_view from, std::string_view to, float fraction) {
    use_listing(listing);  // a reload after an earlier drop brings the demo listing back
    clear_log();
    drag(from, to, fraction);
    t.run_until_parked();
    return writes();
  }
  api::SpaceListing listing;
};

TEST_F(TreeDrag, SpaceOverAGroupHeaderShowsALineAboveOrHighlightsIt) {
  drag("row.d", "group.g2", 0.25f, /*release=*/false);
  EXPECT_TRUE(shown("group-header:g2.drop-above"));
  EXPECT_EQ(read().drop_target, (DropTarget{"group-header:g2", DropPosition::Before}));
  EXPECT_TRUE(shown("drag-ghost"));
  EXPECT_NE(text("drag-ghost").find("delta"), std::string::npos) << text("drag-ghost");  // the row's name, not its id
  window->simulate_mouse_move(window->center_of("group.g2") + gui::Point<gui::Pixels>{gui::px(0), gui::px(8)},
                              gui::MouseButton::Left);
  t.run_until_parked();
  EXPECT_EQ(read().drop_target, (DropTarget{"group-header:g2", DropPosition::Into}));
  EXPECT_FALSE(shown("group-header:g2.drop-above"));
}

TEST_F(TreeDrag, EachDropSendsItsMove) {
  struct Case {
    const char* name;
    const char* from;
    const char* to;
    float fraction;
    std::string sent;
  };
  const Case cases[] = {
      {"space into a group", "row.d", "group.g2", 0.75f, R"(POST /api/spaces/d/group {"groupId":"g2"};)"},
      {"space before a group", "row.d", "group.g2", 0.25f, R"(POST /api/spaces/d/group {"groupId":null,"index":1};)"},
      {"space before the first item", "row.d", "group.g1", 0.25f, R"(POST /api/spaces/d/group {"groupId":null,"index":0};)"},
      // The header stands for its group's block: a group goes above or below it by half.
      {"group above another", "group.g2", "group.g1", 0.1f, R"(PATCH /api/groups/g2 {"index":0};)"},
      {"group below the last", "group.g1", "group.g2", 0.9f, R"(PATCH /api/groups/g1 {"index":2};)"},
      {"tab after its sibling", "tab.t1", "tab.t2", 0.75f, R"(PATCH /api/tabs/t1/position {"index":1};)"},
      {"group onto a header's lower half", "group.g1", "group.g2", 0.75f, R"(PATCH /api/groups/g1 {"index":2};)"},
      // A group never lands inside another: a grouped space takes none.
      {"group onto a grouped space", "group.g1", "row.c", 0.9f, ""},
      {"space onto a group block's body", "row.d", "row.c", 0.5f, ""},  // a space row takes it instead
      {"group onto its own header", "group.g1", "group.g1", 0.9f, ""},
      {"tab onto a space", "tab.t1", "row.d", 0.5f, ""},
      {"tab onto itself", "tab.t1", "tab.t1", 0.75f, ""},
  };
  for (const Case& c : cases) {
    std::string sent = drop(c.from, c.to, c.fraction);
    if (std::string(c.name) == "space onto a group block's body") {
      EXPECT_NE(sent.find("POST /api/spaces/d/group"), std::string::npos) << c.name;
      continue;
    }
    EXPECT_EQ(sent, c.sent) << c.name;
    EXPECT_FALSE(read().drag) << c.name;
    EXPECT_FALSE(read().drop_target) << c.name;
  }
}

// A row kept in view under its folded group stands for the selection, not for the group's list:
// it moves nothing.
TEST_F(TreeDrag, ARowKeptUnderAFoldedGroupIsNoTreeDragSource) {
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) {
    s.folded.insert("group.g1");
    s.open_target = state::page::Space{"a"};
    s.shown_tab_id = "t1";
    cx.notify();
  });
  ASSERT_TRUE(shown("row.a"));
  ASSERT_FALSE(shown("row.b"));
  clear_log();
  drag("row.a", "group.g2", 0.75f, /*release=*/false);
  EXPECT_FALSE(read().drag);
  EXPECT_FALSE(read().drop_target);
  EXPECT_FALSE(shown("ungroup-zone"));
  window->simulate_mouse_up(window->center_of("group.g2"));
  t.run_until_parked();
  EXPECT_EQ(writes(), "");
}

TEST_F(TreeDrag, EscapeEndsTheDragAndItsLineBeforeTheButtonIsReleased) {
  drag("row.d", "group.g2", 0.25f, /*release=*/false);
  ASSERT_TRUE(shown("group-header:g2.drop-above"));
  window->simulate_keystrokes("escape");
  t.run_until_parked();
  EXPECT_FALSE(shown("drag-ghost"));
  EXPECT_FALSE(shown("group-header:g2.drop-above"));
  EXPECT_FALSE(read().drop_target);
  clear_log();
  window->simulate_mouse_up(window->center_of("group.g2"));
  t.run_until_parked();
  EXPECT_EQ(writes(), "");
}

// A worktree moves only among its parent's children: headers and top-level rows refuse it.
TEST_F(TreeDrag, AWorktreeDropsOnlyAmongItsSiblings) {
  auto parent = space("d", "delta");
  parent.children = {space("w1", "one", {}, api::SpaceKind::Worktree), space("w2", "two", {}, api::SpaceKind::Worktree)};
  listing.ungrouped = {parent};
  struct Case {
    const char* to;
    float fraction;
    std::string sent;
  };
  const Case cases[] = {
      {"row.w2", 0.75f, R"(POST /api/spaces/w1/position {"index":1};)"},
      {"group.g2", 0.75f, ""},
      {"group.g1", 0.25f, ""},
      {"row.b", 0.25f, ""},
      {"row.d", 0.25f, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    use_listing(listing);
    drag("row.w1", c.to, c.fraction, /*release=*/false);
    EXPECT_EQ(read().drop_target.has_value(), !c.sent.empty());
    EXPECT_FALSE(shown("ungroup-zone"));
    clear_log();
    window->simulate_mouse_up(window->center_of(c.to));
    t.run_until_parked();
    EXPECT_EQ(writes(), c.sent);
  }
}

TEST_F(TreeDrag, UngroupZoneShowsOnlyWhileAGroupedSpaceIsDragged) {
  drag("row.d", "group.g2", 0.25f, false);
  EXPECT_FALSE(shown("ungroup-zone"));
  window->simulate_mouse_up(window->center_of("group.g2"));
  t.run_until_parked();
  use_listing(listing);
  drag("group.g1", "group.g2", 0.9f, false);
  EXPECT_FALSE(shown("ungroup-zone"));
  window->simulate_mouse_up(window->center_of("group.g2"));
  t.run_until_parked();
  use_listing(listing);

  drag("row.b", "row.d", 0.5f, false);
  ASSERT_TRUE(shown("ungroup-zone"));
  window->simulate_mouse_move(window->center_of("ungroup-zone"), gui::MouseButton::Left);
  t.run_until_parked();
  EXPECT_EQ(read().drop_target, (DropTarget{"ungroup", DropPosition::Into}));
  clear_log();
  window->simulate_mouse_up(window->center_of("ungroup-zone"));
  t.run_until_parked();
  EXPECT_EQ(writes(), R"(POST /api/spaces/b/group {"groupId":null};)");
  EXPECT_FALSE(shown("ungroup-zone"));
}

TEST_F(TreeDrag, FailedMoveSaysNotSavedAndReloads) {
  route(R"({"method": "POST", "path": "/api/spaces/d/group", "status": 500, "body": {"error": "locked"}})");
  std::string sent = drop("row.d", "group.g2", 0.75f);
  EXPECT_NE(sent.find("POST /api/spaces/d/group"), std::string::npos);
  auto n = notices();
  ASSERT_FALSE(n.empty());
  EXPECT_EQ(n.back().rfind("Not saved", 0), 0u) << n.back();
  // The reload shows what the hub holds: the demo listing.
  EXPECT_TRUE(shown("row.s-web"));
}

// With the hub refusing the move and not listing the spaces either, the reload cannot bring the
// hub's order back: the tab must not stay where the user dropped it.
TEST_F(TreeDrag, ARefusedTabMoveGoesBackWhenTheHubCannotBeReloaded) {
  route(R"({"method": "PATCH", "path": "/api/tabs/{id}/position", "status": 500, "body": {"error": "locked"}})");
  route(R"({"path": "/api/spaces", "status": 502, "empty": true})");
  auto top = [&](const char* id) { return window->bounds_of(id)->origin.y; };
  ASSERT_LT(top("tab.t1"), top("tab.t2"));
  drag("tab.t1", "tab.t2", 0.75f);
  t.run_until_parked();
  auto n = notices();
  ASSERT_FALSE(n.empty());
  EXPECT_EQ(n.back().rfind("Not saved", 0), 0u) << n.back();
  EXPECT_LT(top("tab.t1"), top("tab.t2"));
  EXPECT_NE(writes().find("PATCH /api/tabs/t1/position"), std::string::npos);
}

TEST_F(TreeDrag, AcrossWorkspacesASpaceMovesWorkspaceAndAWorktreeStays) {
  // Set again before each case: the reload after a move brings the hub's listings back.
  auto general = [&] {
   with_sidebar([&](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) {
    s.all_workspaces = true;
    api::SpaceListing other;
    other.groups = {group("g9", "Nine", {space("x", "xray")})};
    auto parent = space("p", "parent");
    parent.children = {space("w", "worktree", {}, api::SpaceKind::Worktree)};
    other.ungrouped = {parent};
    s.workspace_listings = {{"w-demo", listing}, {"w-other", other}};
    cx.notify();
   });
  };
  struct Case {
    DragPayload item;
    std::string key;
    std::string sent;
  };
  const Case cases[] = {
      {{DragPayload::Kind::Space, "d"}, "group-header:g9", R"(POST /api/spaces/d/group {"workspaceId":"w-other"};)"},
      {{DragPayload::Kind::Group, "g1"}, "space:x", R"(PATCH /api/groups/g1 {"workspaceId":"w-other"};)"},
      {{DragPayload::Kind::Worktree, "w"}, "group-header:g1", ""},  // a worktree stays with its parent
  };
  for (const Case& c : cases) {
    general();
    clear_log();
    bool applied = false;
    with_sidebar([&](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) {
      applied = move_between_workspaces(s, c.item, {c.key, DropPosition::Into}, w, cx);
    });
    t.run_until_parked();
    EXPECT_TRUE(applied) << c.key;
    EXPECT_EQ(writes(), c.sent) << c.key;
  }
  // Within one workspace the normal drop handles it.
  general();
  with_sidebar([&](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) {
    EXPECT_FALSE(move_between_workspaces(s, {DragPayload::Kind::Space, "d"}, {"group-header:g2", DropPosition::Into}, w, cx));
  });
}


// A row that takes a drop into it is tinted while the pointer, over it, also hovers it; an empty
// group's invitation takes the drop into its group.
TEST_F(TreeDrag, ADropIntoTintsTheRowUnderThePointerAndAnEmptyGroupTakesIt) {
  listing.groups.push_back(group("g3", "Three", {}));
  listing.order.push_back("g3");
  use_listing(listing);
  const gui::Hsla tint = ui::pal().accent.opacity(0.15f);
  struct Case {
    const char* over;
    DropTarget target;
    std::string sent;
  };
  const Case cases[] = {
      {"group.g2", {"group-header:g2", DropPosition::Into}, R"(POST /api/spaces/d/group {"groupId":"g2"};)"},
      {"group.g3.empty-zone", {"group-empty:g3", DropPosition::Into}, R"(POST /api/spaces/d/group {"groupId":"g3"};)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.over);
    use_listing(listing);
    drag("row.d", c.over, 0.75f, /*release=*/false);
    EXPECT_EQ(read().drop_target, c.target);
    EXPECT_TRUE(views_test::has_fill_in(window->scene(), *window->bounds_of(c.over), tint));
    clear_log();
    window->simulate_mouse_up(window->center_of(c.over));
    t.run_until_parked();
    EXPECT_EQ(writes(), c.sent);
  }
}

// The zone that takes a space out of its group is outlined with dashes, not a solid border.
TEST_F(TreeDrag, TheUngroupZoneHasADashedOutline) {
  drag("row.b", "row.d", 0.5f, false);
  auto zone = window->bounds_of("ungroup-zone");
  ASSERT_TRUE(zone);
  bool dashed = false;
  for (const auto& path : window->scene().paths()) {
    auto b = path.bounds();
    if (path.mode == gui::Path::Mode::Stroke && !path.dashes.empty() && b.origin.y >= zone->origin.y.value - 1 &&
        b.origin.y + b.size.height <= zone->origin.y.value + zone->size.height.value + 1)
      dashed = true;
  }
  EXPECT_TRUE(dashed);
  for (const auto& q : window->scene().quads()) {
    if (q.bounds.origin.y == zone->origin.y.value && q.bounds.size.height == zone->size.height.value) {
      EXPECT_EQ(q.border_widths.top, 0.0f);
    }
  }
  window->simulate_mouse_up(window->center_of("row.d"));
  t.run_until_parked();
}


// A drag held at the bottom edge of a tree longer than its column scrolls it, down to the ungroup
// zone after the last row, which then takes the drop.
TEST_F(TreeDrag, ADragHeldAtTheEdgeScrollsTheTree) {
  t.platform().windows.back()->resize({gui::px(1280), gui::px(1300)});  // the whole 1200 px column
  for (int i = 0; i < 60; ++i) {
    std::string id = "u" + std::to_string(i);
    listing.ungrouped.push_back(space(id, "space " + std::to_string(i)));
    listing.order.push_back(id);
  }
  use_listing(listing);
  const auto area = *window->bounds_of("sidebar-scroll");
  const gui::Point<gui::Pixels> edge{area.origin.x + gui::px(40), area.origin.y + area.size.height - gui::px(4)};
  window->simulate_drag_to(window->center_of("row.b"), edge, /*release=*/false);
  t.run_until_parked();
  window->draw();
  ASSERT_TRUE(read().drag);
  ASSERT_TRUE(shown("group.g1"));
  ASSERT_FALSE(shown("ungroup-zone"));
  for (int i = 0; i < 600 && !shown("ungroup-zone"); ++i) {
    t.advance_clock(std::chrono::milliseconds(16));
    t.run_until_parked();
  }
  ASSERT_TRUE(shown("ungroup-zone"));
  EXPECT_FALSE(shown("group.g1"));
  // Held on, it reaches the end and shows the zone whole.
  for (int i = 0; i < 20; ++i) {
    t.advance_clock(std::chrono::milliseconds(16));
    t.run_until_parked();
    window->draw();
  }
  auto zone = *window->bounds_of("ungroup-zone");
  EXPECT_LE((zone.origin.y + zone.size.height).value, (area.origin.y + area.size.height).value);
  window->simulate_mouse_move(window->center_of("ungroup-zone"), gui::MouseButton::Left);
  t.run_until_parked();
  clear_log();
  window->simulate_mouse_up(window->center_of("ungroup-zone"));
  t.run_until_parked();
  EXPECT_EQ(writes(), R"(POST /api/spaces/b/group {"groupId":null};)");
}

}  // namespace
