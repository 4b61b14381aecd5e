// Drop zones: the index rule, the hub call each zone makes, the payloads each refuses, and the
// two local changes (a tab's place ahead of the hub, the order of sections).
#include <gtest/gtest.h>

#include "state_support.h"
#include "view_support.h"
#include "views/sidebar/drops.h"
#include "views/sidebar/queries.h"

using namespace sidebar;
using namespace sidebar_test;
using Kind = DragPayload::Kind;
using Pos = DropPosition;

namespace {

// The dragged item is taken out of the list before the target is looked up, so the index is a
// place among the remaining items. A target that is not among them gives the end.
TEST(DropIndex, CountsWithoutTheDraggedItem) {
  const std::vector<std::string> abc = {"A", "B", "C"};
  struct Case {
    const char* target;
    const char* dragged;
    Pos pos;
    std::uint32_t index;
  };
  // For target B with A dragged, the remaining list is B, C: B stands at 0, so After gives 1. The
  // unknown target Z gives 2, the length of what remains. Into counts like Before.
  const Case cases[] = {
      {"A", "C", Pos::Before, 0}, {"A", "C", Pos::After, 1}, {"A", "C", Pos::Into, 0},
      {"C", "C", Pos::After, 2},  // its own place does not count: the end
      {"B", "A", Pos::After, 1},  {"Z", "A", Pos::Before, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(drop_index(abc, c.target, c.dragged, c.pos), c.index) << c.target << " " << c.dragged;
  }
}

TEST(DropIndex, MoveTabRenumbersInNumberOrder) {
  // A tab labelled by its number carries that number as text, any other the fixed text "Named", so
  // the label shows whether a move rewrote it.
  auto tab = [](std::string id, std::uint32_t n, api::LabelSource source) {
    api::TabSummary t;
    t.id = std::move(id);
    t.number = n;
    t.label = source == api::LabelSource::Number ? std::to_string(n) : "Named";
    t.label_source = source;
    return t;
  };
  // The vector is deliberately out of number order (2, 1, 3): the move has to go by number, not by
  // position in the vector.
  std::vector<api::TabSummary> tabs = {tab("b", 2, api::LabelSource::Number), tab("a", 1, api::LabelSource::Name),
                                       tab("c", 3, api::LabelSource::Number)};
  // By number the order is a, b, c; moving c to 0 gives c, a, b, numbered 1, 2, 3. So c is
  // relabelled from "3" to "1" and b from "2" to "3", while a keeps its name although its number
  // changes.
  move_tab(tabs, "c", 0);
  ASSERT_EQ(tabs.size(), 3u);
  EXPECT_EQ(tabs[0].id, "c");
  EXPECT_EQ(tabs[0].label, "1");
  EXPECT_EQ(tabs[1].id, "a");
  EXPECT_EQ(tabs[1].label, "Named");
  EXPECT_EQ(tabs[2].label, "3");
  move_tab(tabs, "c", 99);  // beyond the end: last
  EXPECT_EQ(tabs[2].id, "c");
}

// Runs drops against a live sidebar and reads the outcome from the fixture hub's request log, so a
// case checks the method, path and body that were really sent.
class Drops : public SidebarTest {
 protected:
  // The routes answer the shapes of path the zones write to: /api/groups/g2 has two parts after
  // /api, /api/spaces/s-a/group has three. The ids in the cases therefore need not exist in the
  // fixture.
  void SetUp() override {
    SidebarTest::SetUp();
    route(R"({"method": "PATCH", "path": "/api/tabs/{id}/position", "body": []})");
    route(R"({"method": "*", "path": "/api/{a}/{b}", "status": 204})");
    route(R"({"method": "*", "path": "/api/{a}/{b}/{c}", "status": 204})");
  }
  // The one write the drop sent ("METHOD path body"), "refused", or "sent nothing".
  std::string drop(DropZone zone, DragPayload payload, Pos pos) {
    clear_log();
    bool taken = false;
    with_sidebar([&](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) {
      register_drop_zone(s, "zone", zone);
      // The answer given while hovering and the result of letting go must agree: a payload is
      // dispatched exactly when the zone says it can be dropped.
      EXPECT_EQ(can_drop(s, "zone", payload), dispatch_drop(s, "zone", payload, pos, w, cx));
      // A zone that is no longer registered after the dispatch also counts as not taken.
      taken = s.drop_zones.count("zone") && can_drop(s, "zone", payload);
    });
    // The request goes out as pending work, so the log is read only after that work has run.
    t.run_until_parked();
    if (!taken) return "refused";
    json::Value log = hub().requests();
    std::string out;
    for (const json::Value& e : log.as_array()) {
      const std::string& method = e.find("method")->as_string();
      // Reads, such as a reload after the write, are not part of what the drop changed.
      if (method == "GET") continue;
      const json::Value* body = e.find("body");
      // The closing ";" marks the end of one write, so a second, unexpected write makes the text
      // differ from the expected one. A missing body is written as empty text.
      out += method + " " + e.find("path")->as_string() + " " + (body && body->is_string() ? body->as_string() : "") + ";";
    }
    return out.empty() ? "sent nothing" : out;
  }
};

TEST_F(Drops, EachZoneTakesOnlyItsOwnKinds) {
  start();
  // Groups and ungrouped spaces share one top-level order, so an index sent for either counts both
  // kinds.
  const std::vector<std::string> top = {"g1", "s-x", "g2"};
  struct Case {
    const char* name;
    DropZone zone;
    DragPayload payload;
    Pos pos;
    std::string sent;
  };
  // On the header of g2, s-x gets index 1 for Before and After alike: without s-x the order is g1,
  // g2, and the space goes ahead of the group. A dragged group does heed the side: g2 after g1
  // leaves g1, s-x and gives 1. A dragged space not yet in the row's list removes nothing, so s-c
  // after s-b in s-a, s-b gives 2.
  const Case cases[] = {
      {"tab before a tab", tab_drop_zone({"t1", "t2", "t3"}, "t1", "s-web"), {Kind::Tab, "t3"}, Pos::Before,
       R"(PATCH /api/tabs/t3/position {"index":0};)"},
      {"space on a tab row", tab_drop_zone({"t1", "t2"}, "t1", "s-web"), {Kind::Space, "s-web"}, Pos::Before, "refused"},
      {"tab of another space", tab_drop_zone({"t1", "t2"}, "t1", "s-web"), {Kind::Tab, "t9"}, Pos::After, "refused"},
      {"space into a group", group_header_drop_zone("g1", top), {Kind::Space, "s-a"}, Pos::Into,
       R"(POST /api/spaces/s-a/group {"groupId":"g1"};)"},
      {"space before a group", group_header_drop_zone("g2", top), {Kind::Space, "s-x"}, Pos::Before,
       R"(POST /api/spaces/s-x/group {"groupId":null,"index":1};)"},
      {"space after a group", group_header_drop_zone("g2", top), {Kind::Space, "s-x"}, Pos::After,
       R"(POST /api/spaces/s-x/group {"groupId":null,"index":1};)"},
      {"group on a group header", group_header_drop_zone("g1", top), {Kind::Group, "g2"}, Pos::After,
       R"(PATCH /api/groups/g2 {"index":1};)"},
      {"tab on a group header", group_header_drop_zone("g1", top), {Kind::Tab, "t1"}, Pos::Into, "refused"},
      {"group on a group block", group_block_drop_zone(top, "g1"), {Kind::Group, "g2"}, Pos::Before,
       R"(PATCH /api/groups/g2 {"index":0};)"},
      {"space on a group block", group_block_drop_zone(top, "g1"), {Kind::Space, "s-x"}, Pos::Before, "refused"},
      {"space on the ungroup zone", ungroup_drop_zone(), {Kind::Space, "s-a"}, Pos::After,
       R"(POST /api/spaces/s-a/group {"groupId":null};)"},
      {"document on the ungroup zone", ungroup_drop_zone(), {Kind::Document, "notes/a.md"}, Pos::Into, "refused"},
      {"group on a section", section_drop_zone("spaces"), {Kind::Group, "g2"}, Pos::After, R"(PATCH /api/groups/g2 {"index":0};)"},
      {"space on a section", section_drop_zone("spaces"), {Kind::Space, "s-a"}, Pos::After, "refused"},
      {"space on a space row", space_drop_zone({"s-a", "s-b"}, "s-b", std::string("g1")), {Kind::Space, "s-c"}, Pos::After,
       R"(POST /api/spaces/s-c/group {"groupId":"g1","index":2};)"},
      {"space on a top-level row", space_drop_zone({"g1", "s-a"}, "s-a", std::nullopt), {Kind::Space, "s-c"}, Pos::Before,
       R"(POST /api/spaces/s-c/group {"groupId":null,"index":1};)"},
      {"group on a space row", space_drop_zone({"g1", "s-a", "g2"}, "s-a", std::nullopt), {Kind::Group, "g2"}, Pos::Before,
       R"(PATCH /api/groups/g2 {"index":1};)"},
      {"workspace on a space row", space_drop_zone({"s-a"}, "s-a", std::nullopt), {Kind::Workspace, "w-two"}, Pos::Before, "refused"},
      {"sibling worktree", worktree_drop_zone({"w1", "w2", "w3"}, "w1"), {Kind::Worktree, "w3"}, Pos::Before,
       R"(POST /api/spaces/w3/position {"index":0};)"},
      {"space from elsewhere on a worktree", worktree_drop_zone({"w1", "w2"}, "w1"), {Kind::Space, "s-a"}, Pos::Before, "refused"},
      {"workspace on a workspace", workspace_drop_zone("w-demo"), {Kind::Workspace, "w-two", "Two"}, Pos::After,
       R"(PATCH /api/workspaces/w-two {"index":1};)"},
      {"space on a workspace", workspace_drop_zone("w-demo"), {Kind::Space, "s-web"}, Pos::After, "refused"},
      {"workspace at the tail", workspace_tail_drop_zone(), {Kind::Workspace, "w-two"}, Pos::After,
       R"(PATCH /api/workspaces/w-two {"index":0};)"},
      {"group at the tail", workspace_tail_drop_zone(), {Kind::Group, "g1"}, Pos::After, "refused"},
  };
  // The cases share one sidebar and register under the same zone name, so each registration has to
  // replace the one before it.
  for (const Case& c : cases) {
    EXPECT_EQ(drop(c.zone, c.payload, c.pos), c.sent) << c.name;
  }
  // The tail's index follows the number of workspaces: with three of them the last place, counted
  // from 0, is 2, where the same drop in the table gave 0.
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) {
    s.workspaces.resize(3);
  });
  EXPECT_EQ(drop(workspace_tail_drop_zone(), {Kind::Workspace, "w-two"}, Pos::After), R"(PATCH /api/workspaces/w-two {"index":2};)");
}

TEST_F(Drops, TabMovesAtOnceAndTheReloadBringsTheHubsOrder) {
  start();
  // Reads the order the sidebar holds, not the hub's, which is what lets the two be compared
  // before and after the reload. The space s-web must be in the listing, as the result is used
  // unchecked.
  auto web_tabs = [&] {
    std::vector<std::string> ids;
    auto space = find_space(read(), "s-web");
    for (const auto& tab : space->tabs) ids.push_back(tab.id);
    return ids;
  };
  std::vector<std::string> hub_order = web_tabs();
  // With a single tab, the last would be dropped on itself and no move could be seen.
  ASSERT_GE(hub_order.size(), 2u);
  with_sidebar([&](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) {
    register_drop_zone(s, "tab:" + hub_order[0], tab_drop_zone(hub_order, hub_order[0], "s-web"));
    EXPECT_TRUE(dispatch_drop(s, "tab:" + hub_order[0], {Kind::Tab, hub_order.back()}, Pos::Before, w, cx));
  });
  std::vector<std::string> moved = hub_order;
  // Expected order after the last tab is dropped before the first: a, b, c becomes c, a, b.
  std::rotate(moved.begin(), moved.end() - 1, moved.end());
  EXPECT_EQ(web_tabs(), moved);  // before the hub answered
  // The route from SetUp answers the PATCH without reordering anything in the fixture, so the
  // listing read afterwards still has the old order and replaces the local move.
  t.run_until_parked();
  EXPECT_EQ(web_tabs(), hub_order);  // the hub kept its order: the reload shows it
}

TEST_F(Drops, SectionsReorderLocally) {
  start();
  with_sidebar([](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) {
    s.sections = {"spaces", "agents", "documents"};
    register_drop_zone(s, "section:spaces", section_drop_zone("spaces"));
    // Without the dragged section the list is spaces, agents. Before spaces is index 0 and After
    // is index 1, which puts documents between the two in the second drop.
    dispatch_drop(s, "section:spaces", {Kind::Section, "documents"}, Pos::Before, w, cx);
    EXPECT_EQ(s.sections, (std::vector<std::string>{"documents", "spaces", "agents"}));
    dispatch_drop(s, "section:spaces", {Kind::Section, "documents"}, Pos::After, w, cx);
    EXPECT_EQ(s.sections, (std::vector<std::string>{"spaces", "documents", "agents"}));
  });
  // Cleared before the pending work runs: requests from the start are dropped from the log, but
  // one queued by either drop would still show up. Reads count here too, so the drops may not even
  // cause a reload.
  clear_log();
  t.run_until_parked();
  EXPECT_EQ(hub().requests().as_array().size(), 0u);
}

}  // namespace

namespace {

using DocumentDrops = sidebar_view_test::SidebarViewTest;

// The documents header takes a document into it (the tree shows the drop): letting go there moves
// the document to the top level on the hub.
TEST_F(DocumentDrops, ADocumentLetGoOnTheDocumentsHeaderMovesToTheTopLevel) {
  start();
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) { s.brain_open = true; });
  // The drag starts from the centre of this row, so the row has to be drawn first.
  ASSERT_TRUE(shown("doc-d-arch"));
  sidebar_view_test::hub().control("DELETE", "/__fixture/requests");
  ASSERT_TRUE(window->bounds_of("section-row-documents"));
  const auto header = *window->bounds_of("section-row-documents");
  // A point near the header's right end, 30 pixels in from the edge and 14 below the top.
  const gui::Point<gui::Pixels> over{header.origin.x + header.size.width - gui::px(30), header.origin.y + gui::px(14)};
  // The button stays down after this move, so the drop target can be checked in mid-drag; the
  // mouse up below, at the same point, is what drops the document.
  window->simulate_drag_to(window->center_of("doc-d-arch"), over, false);
  t.run_until_parked();
  ASSERT_EQ(read().drop_target, (DropTarget{"section:documents", Pos::Into}));
  window->simulate_mouse_up(over);
  t.run_until_parked();
  std::vector<std::string> moves;
  const json::Value log = sidebar_view_test::hub().requests();
  for (const auto& e : log.as_array()) {
    const json::Value* body = e.find("body");
    // Other requests may follow the drop, so only the move of this document is collected, with its
    // raw body for parsing below.
    if (e.find("method")->as_string() == "POST" && e.find("path")->as_string() == "/api/documents/d-arch/move")
      moves.push_back(body && body->is_string() ? std::string(body->as_string().view()) : "");
  }
  ASSERT_EQ(moves.size(), 1u);
  auto body = json::parse(moves[0]);
  ASSERT_TRUE(body);
  // The key has to be present with an explicit null, which stands for the top level; a body that
  // merely leaves it out fails here, before the pointer is used.
  ASSERT_TRUE(body->find("parentId"));
  EXPECT_TRUE(body->find("parentId")->is_null());
}

}  // namespace
