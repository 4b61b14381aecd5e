// The tree as the user meets it: which items show in which order, group folds and what a folded
// group keeps, carets, tab and pane rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tree_support.h"
#include "../support/ui_fixture.h"
#include "views/ui/common.h"
#include "views/sidebar/tree_folds.h"

using namespace sidebar;
using namespace tree_test;

namespace {

class Tree : public TreeTest {};

TEST_F(Tree, DemoListingShowsGroupsAndSpacesButNoBrainSpace) {
  show();
  EXPECT_TRUE(shown("group.g-product"));
  EXPECT_EQ(text("group.g-product"), no_spaces("Product"));
  EXPECT_EQ(text("row.s-web.name"), "web");
  EXPECT_TRUE(shown("row.s-api"));
  EXPECT_TRUE(shown("row.s-web-fix"));  // a child space under its parent
  EXPECT_FALSE(shown("row.s-notes"));   // brain spaces live elsewhere
  EXPECT_EQ(text("tab.t-web-2.label"), no_spaces("Fix the login redirect"));
  // The header sits above its spaces, and the children are indented.
  EXPECT_LT(window->bounds_of("group.g-product")->origin.y, window->bounds_of("row.s-web")->origin.y);
  EXPECT_GT(window->bounds_of("tab.t-web-1")->origin.x, window->bounds_of("row.s-web")->origin.x);
}

TEST_F(Tree, ItemsFollowTheListingOrderOrGroupsThenSpaces) {
  show();
  api::SpaceListing l;
  l.groups = {group("g1", "One", {space("a", "alpha")})};
  l.ungrouped = {space("s1", "first"), space("s2", "second"), space("b", "brainy", {}, api::SpaceKind::Brain)};
  l.order = {"s2", "g1", "gone", "s1"};
  use_listing(l);
  auto y = [&](const char* id) { return window->bounds_of(id)->origin.y.value; };
  EXPECT_LT(y("row.s2"), y("group.g1"));
  EXPECT_LT(y("group.g1"), y("row.s1"));
  l.order.clear();
  use_listing(l);
  EXPECT_LT(y("group.g1"), y("row.s1"));
  EXPECT_LT(y("row.s1"), y("row.s2"));
  EXPECT_FALSE(shown("row.b"));
  l.order = {"s1"};  // an item the order leaves out is not shown
  use_listing(l);
  EXPECT_FALSE(shown("group.g1"));
  EXPECT_TRUE(shown("row.s1"));
}

TEST_F(Tree, AGroupOfOnlyBrainSpacesInvitesDrags) {
  show();
  api::SpaceListing l;
  l.groups = {group("g1", "One", {space("b", "brainy", {}, api::SpaceKind::Brain)})};
  use_listing(l);
  EXPECT_EQ(text("group.g1.empty"), no_spaces("Drag spaces here."));
  // 12 px text with a quarter rem above and below, centred in a line as tall as the rows.
  auto label = window->bounds_of("group.g1.empty");
  auto zone = window->bounds_of("group.g1.empty-zone");
  ASSERT_TRUE(label && zone);
  const float rem = window->window().rem_size().value;
  EXPECT_NEAR(label->size.height.value, 12 * 1.3f + 0.5f * rem, 0.5f);
  EXPECT_FLOAT_EQ(zone->size.height.value, 28);
  EXPECT_NEAR(label->origin.y.value - zone->origin.y.value, (28 - label->size.height.value) / 2, 0.5f);
}

TEST_F(Tree, FoldedGroupKeepsOnlyTheSelectedTabsSpace) {
  show();
  window->simulate_click("group.g-product");
  t.run_until_parked();
  EXPECT_TRUE(read().folded.count("group.g-product"));
  EXPECT_TRUE(shown("group.g-product"));
  EXPECT_FALSE(shown("row.s-web"));
  EXPECT_FALSE(shown("row.s-api"));

  // The space's own page, no tab: the folded group keeps the space's row alone.
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) {
    s.open_target = state::page::Space{"s-web"};
    cx.notify();
  });
  EXPECT_TRUE(shown("row.s-web"));
  EXPECT_FALSE(shown("conversation.c-login"));
  EXPECT_FALSE(shown("row.s-api"));

  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) {
    s.open_target = state::page::Space{"s-web"};
    s.shown_tab_id = "t-web-2";
    cx.notify();
  });
  EXPECT_TRUE(shown("row.s-web"));
  EXPECT_TRUE(shown("conversation.c-login"));  // the tab's row is its agent's conversation row
  EXPECT_FALSE(shown("tab.t-web-1"));
  EXPECT_FALSE(shown("row.s-api"));

  window->simulate_click("group.g-product");  // open again: everything is back
  t.run_until_parked();
  EXPECT_TRUE(shown("row.s-api"));
  EXPECT_TRUE(shown("tab.t-web-1"));
}

TEST_F(Tree, HiddenTotalsCountOnlyWhatTheFoldHides) {
  show();
  auto a = space("a", "alpha", {tab("ta", "a", 1, "work")});
  a.tabs[0].panes[0].activity = api::AgentActivity::Working;
  a.tabs[0].panes[0].tool = "agent";
  a.agents = {1, 0, 0, 0};
  auto b = space("b", "beta");
  b.agents = {0, 0, 2, 0};
  auto child = space("c", "child");
  child.agents = {0, 1, 0, 3};
  b.children = {child};
  std::vector<const api::SpaceSummary*> spaces = {&a, &b};
  // Nothing kept: every agent of the group, children included.
  EXPECT_EQ(hidden_agent_totals(read(), spaces, {}), (api::AgentCounts{1, 1, 2, 3}));
  // The kept row of `a` shows its working agent.
  std::vector<SpaceRowModel> kept = {{&a, {&a.tabs[0]}, {}, false}};
  EXPECT_EQ(hidden_agent_totals(read(), spaces, kept), (api::AgentCounts{0, 1, 2, 3}));
  // Counts never go below zero.
  auto lone = space("d", "lone", {tab("td", "d", 1, "x")});
  lone.tabs[0].panes[0].activity = api::AgentActivity::Blocked;
  std::vector<const api::SpaceSummary*> just = {&lone};
  std::vector<SpaceRowModel> kept_lone = {{&lone, {&lone.tabs[0]}, {}, false}};
  EXPECT_EQ(hidden_agent_totals(read(), just, kept_lone), (api::AgentCounts{0, 0, 0, 0}));
}

TEST_F(Tree, CaretFoldsTheSpaceWithoutOpeningIt) {
  show();
  events.clear();
  window->simulate_click("caret.space.s-web");
  t.run_until_parked();
  EXPECT_TRUE(read().folded.count("space.s-web"));
  EXPECT_FALSE(shown("tab.t-web-1"));
  EXPECT_FALSE(shown("row.s-web-fix"));
  bool opened = false, folds = false;
  for (const auto& e : events) {
    opened |= std::holds_alternative<OpenSpace>(e);
    folds |= std::holds_alternative<FoldsChanged>(e);
  }
  EXPECT_FALSE(opened);
  EXPECT_TRUE(folds);
  // A click on the row folds it too; only a row with nothing beneath opens its space.
  events.clear();
  window->simulate_click("row.s-web.name");
  t.run_until_parked();
  EXPECT_FALSE(read().folded.count("space.s-web"));
  EXPECT_TRUE(shown("tab.t-web-1"));
  for (const auto& e : events) EXPECT_FALSE(std::holds_alternative<OpenSpace>(e));
  api::SpaceListing l;
  l.ungrouped = {space("e", "empty")};
  use_listing(l);
  EXPECT_FALSE(shown("caret.space.e"));
  window->simulate_click("row.e.name");
  t.run_until_parked();
  ASSERT_FALSE(events.empty());
  auto* open = std::get_if<OpenSpace>(&events.back());
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->space_id, "e");
  EXPECT_FALSE(open->tab_id);
}

TEST_F(Tree, SplitTabOpensItsPaneRowsByCaretOrWhileCurrent) {
  show();
  // t-web-3 has two panes: its agent's (a listed conversation, drawn as that conversation's row)
  // and a shell. Closed by default.
  EXPECT_TRUE(shown("caret.tab.t-web-3"));
  EXPECT_FALSE(shown("conversation.c-checkout"));
  EXPECT_FALSE(shown("pane.p-web-tests"));
  window->simulate_click("caret.tab.t-web-3");
  t.run_until_parked();
  EXPECT_TRUE(read().open_folders.count("tab.t-web-3"));
  EXPECT_TRUE(shown("conversation.c-checkout"));
  EXPECT_TRUE(shown("pane.p-web-tests"));
  window->simulate_click("caret.tab.t-web-3");
  t.run_until_parked();
  EXPECT_FALSE(shown("pane.p-web-tests"));
  // A current split tab shows its panes and no caret.
  window->simulate_click("tab.t-web-3");
  t.run_until_parked();
  EXPECT_TRUE(shown("pane.p-web-tests"));
  EXPECT_FALSE(shown("caret.tab.t-web-3"));
  auto* open = std::get_if<OpenSpace>(&events.back());
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->tab_id, std::optional<std::string>("t-web-3"));
  window->simulate_click("pane.p-web-tests");
  t.run_until_parked();
  open = std::get_if<OpenSpace>(&events.back());
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->pane_id, std::optional<std::string>("p-web-tests"));
  EXPECT_TRUE(shown("pane.p-web-tests"));
}

TEST_F(Tree, TabRowsComeInNumberOrderAndATabWithoutPanesHasNone) {
  show();
  api::SpaceListing l;
  auto empty = tab("t-empty", "a", 0, "nothing", 0);
  l.ungrouped = {space("a", "alpha", {tab("t-b", "a", 2, "bee"), empty, tab("t-a", "a", 1, "ay"), tab("t-c", "a", 2, "sea")})};
  use_listing(l);
  auto y = [&](const char* id) { return window->bounds_of(id)->origin.y.value; };
  ASSERT_TRUE(shown("tab.t-a") && shown("tab.t-b") && shown("tab.t-c"));
  EXPECT_LT(y("tab.t-a"), y("tab.t-b"));
  EXPECT_LT(y("tab.t-b"), y("tab.t-c"));  // equal numbers keep the hub's order
  EXPECT_FALSE(shown("tab.t-empty"));
}

TEST_F(Tree, GuidesJoinEachChildAndStopAtTheLast) {
  show();
  api::SpaceListing l;
  l.ungrouped = {space("a", "alpha", {tab("t1", "a", 1, "one"), tab("t2", "a", 2, "two"), tab("t3", "a", 3, "three")})};
  use_listing(l);
  // Each tab row sits in a guide 12 px inside the column; the rows keep the row height.
  auto r1 = window->bounds_of("tab.t1");
  auto r3 = window->bounds_of("tab.t3");
  auto row = window->bounds_of("row.a");
  ASSERT_TRUE(r1 && r3 && row);
  EXPECT_FLOAT_EQ(r1->origin.x.value - row->origin.x.value, 27);  // 15 px margin + 12 px padding
  EXPECT_FLOAT_EQ(r1->size.height.value, 28);
  EXPECT_FLOAT_EQ(r3->origin.y.value - r1->origin.y.value, 2 * 29);
}

// At 50 % and 150 % the tree's guides still read as one line each: every stroke lies on whole
// pixels and is whole pixels wide, and each elbow on a running line shares that line's pixels.
TEST_F(Tree, GuidesStayOneStrokeAtEveryZoom) {
  show();
  for (std::uint32_t zoom : {50u, 150u}) {
    SCOPED_TRACE(zoom);
    views_test::ZoomScope scope(zoom);
    with_sidebar([](Sidebar&, gui::Window&, gui::Context<Sidebar>& c) { c.notify(); });
    t.run_until_parked();
    window->draw();
    const float stroke = std::max(1.0f, std::round(float(zoom) / 100));
    auto whole = [](float v) { return std::abs(v - std::round(v)) < 0.01f; };
    const gui::Hsla guide = ui::pal().tree_guide;
    std::vector<gui::Bounds<float>> lines;
    std::vector<gui::Bounds<float>> elbows;
    for (const auto& q : window->scene().quads()) {
      // Thin fills are the lines (the colour also paints wider things); left-and-bottom borders the elbows.
      if (!q.background.is_transparent() && views_test::same_color(q.background.solid, guide) && q.bounds.size.width < 3)
        lines.push_back(q.bounds);
      else if (q.border_widths.left > 0 && q.border_widths.bottom > 0 && views_test::same_color(q.border_colors.left, guide)) {
        EXPECT_FLOAT_EQ(q.border_widths.left, stroke);
        elbows.push_back(q.bounds);
      }
    }
    ASSERT_GT(lines.size(), 3u);
    ASSERT_GT(elbows.size(), 3u);
    for (const auto& l : lines) {
      EXPECT_TRUE(whole(l.origin.x) && whole(l.origin.y)) << l.origin.x << ", " << l.origin.y;
      EXPECT_FLOAT_EQ(l.size.width, stroke);
    }
    std::size_t on_a_line = 0;
    for (const auto& e : elbows) {
      EXPECT_TRUE(whole(e.origin.x) && whole(e.origin.y)) << e.origin.x << ", " << e.origin.y;
      for (const auto& l : lines)
        if (std::abs(l.origin.y - e.origin.y) < 0.01f && std::abs(l.origin.x - e.origin.x) < 1.5f) {
          EXPECT_FLOAT_EQ(l.origin.x, e.origin.x);
          ++on_a_line;
        }
    }
    EXPECT_GT(on_a_line, 0u);
  }
}

}  // namespace

namespace {

// The asset paths of the icons drawn inside `row`.
std::vector<std::string> icons_in(const gui::Scene& scene, const gui::Bounds<gui::Pixels>& row) {
  std::vector<std::string> out;
  for (const auto& s : scene.monochrome_sprites())
    if (const auto* k = std::get_if<gui::SvgKey>(&s.source))
      if (s.bounds.origin.x >= row.origin.x.value && s.bounds.origin.x < row.origin.x.value + row.size.width.value &&
          s.bounds.origin.y >= row.origin.y.value && s.bounds.origin.y < row.origin.y.value + row.size.height.value)
        out.emplace_back(k->path.view());
  return out;
}

TEST_F(Tree, APaneRowShowsItsFileItsTerminalOrItsAgent) {
  show();
  auto file_tab = tab("t-file", "s1", 1, "main.rs");
  file_tab.panes[0].file = api::PaneFileRef{"src/main.rs", "main.rs"};
  auto shell_tab = tab("t-shell", "s1", 2, "zsh");
  auto agent_tab = tab("t-agent", "s1", 3, "agent");
  agent_tab.panes[0].tool = "claude";
  agent_tab.panes[0].activity = api::AgentActivity::Working;
  api::SpaceListing l;
  l.ungrouped = {space("s1", "one", {file_tab, shell_tab, agent_tab})};
  use_listing(l);
  auto has = [](const std::vector<std::string>& v, std::string_view path) {
    return std::find(v.begin(), v.end(), path) != v.end();
  };
  const auto file_icons = icons_in(window->scene(), *window->bounds_of("tab.t-file"));
  EXPECT_TRUE(has(file_icons, "icons/file-types/rust.svg"));
  EXPECT_FALSE(has(file_icons, "icons/terminal.svg"));
  EXPECT_TRUE(has(icons_in(window->scene(), *window->bounds_of("tab.t-shell")), "icons/terminal.svg"));
  // An agent's row holds its glyph, with the tooltip of its status.
  EXPECT_TRUE(shown("glyph.pane.t-agent-p1"));
  EXPECT_FALSE(shown("glyph.pane.t-shell-p1"));
  EXPECT_FALSE(has(icons_in(window->scene(), *window->bounds_of("tab.t-agent")), "icons/terminal.svg"));
}

}  // namespace

namespace {

constexpr const char* kGreenPng =
    "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAMAAABFaP0WAAAAA1BMVEUAwABsgOqUAAAAC0lEQVQI12NgAAEAAAYAAWb0yWwAAAAASUVORK5CYII=";

bool has_icon(const std::vector<std::string>& icons, std::string_view path) {
  return std::find(icons.begin(), icons.end(), path) != icons.end();
}

// A space or group whose picture the hub serves shows that picture in place of its kind's icon.
TEST_F(Tree, PicturesStandInForTheIconsOfSpacesAndGroups) {
  route(R"({"path": "/api/spaces", "query": {"workspace": "w-demo"}, "body": {"order": [], "groups": [
      {"id": "g-pic", "name": "Pictured", "appearance": {"source": "custom", "draw": {"type": "image", "url": "/api/groups/g-pic/icon"}}, "spaces": []},
      {"id": "g-plain", "name": "Plain", "spaces": []}], "ungrouped": [
      {"id": "s-pic", "kind": "folder", "name": "pic", "path": "/home/demo/pic", "agents": {"working": 0, "idle": 0, "blocked": 0, "done": 0},
       "tabCount": 0, "customIcon": false, "children": [], "tabs": [], "icon": "/api/spaces/s-pic/icon"},
      {"id": "s-plain", "kind": "folder", "name": "plain", "path": "/home/demo/plain", "agents": {"working": 0, "idle": 0, "blocked": 0, "done": 0},
       "tabCount": 0, "customIcon": false, "children": [], "tabs": []}]}})");
  route(std::string(R"({"path": "/api/spaces/s-pic/icon", "contentType": "image/png", "base64": ")") + kGreenPng + "\"}");
  route(std::string(R"({"path": "/api/groups/g-pic/icon", "contentType": "image/png", "base64": ")") + kGreenPng + "\"}");
  show();
  ASSERT_TRUE(read().pictures.count("s-pic"));
  ASSERT_TRUE(read().pictures.count("group:g-pic"));
  auto images_in = [&](std::string_view id) {
    auto row = window->bounds_of(id);
    EXPECT_TRUE(row) << id;
    std::size_t n = 0;
    if (!row) return n;
    const float scale = window->window().scale_factor();
    for (const auto& s : window->scene().polychrome_sprites()) {
      if (!std::holds_alternative<std::shared_ptr<const gui::RenderImage>>(s.source)) continue;
      gui::Point<gui::Pixels> c{gui::px((s.bounds.origin.x + s.bounds.size.width / 2) / scale),
                                gui::px((s.bounds.origin.y + s.bounds.size.height / 2) / scale)};
      if (row->contains(c)) ++n;
    }
    return n;
  };
  EXPECT_EQ(images_in("row.s-pic"), 1u);
  EXPECT_FALSE(has_icon(icons_in(window->scene(), *window->bounds_of("row.s-pic")), "icons/space.svg"));
  EXPECT_EQ(images_in("row.s-plain"), 0u);
  EXPECT_TRUE(has_icon(icons_in(window->scene(), *window->bounds_of("row.s-plain")), "icons/space.svg"));
  EXPECT_EQ(images_in("group.g-pic"), 1u);
  EXPECT_FALSE(has_icon(icons_in(window->scene(), *window->bounds_of("group.g-pic")), "icons/folder.svg"));
  EXPECT_EQ(images_in("group.g-plain"), 0u);
  EXPECT_TRUE(has_icon(icons_in(window->scene(), *window->bounds_of("group.g-plain")), "icons/folder.svg"));
}

// A split tab's glyph carries the most urgent state of its panes; an idle agent whose steps are
// all done reads as done only until someone has seen it, and a queue wins over done.
TEST_F(Tree, ASplitTabsBadgeIsDoneOnlyWhileItsFinishedAgentIsUnseen) {
  show();
  auto split = tab("t-split", "s1", 1, "pair", 2);
  split.panes[0].activity = api::AgentActivity::Idle;
  split.panes[0].conversation_id = "c1";
  api::SpaceListing l;
  l.ungrouped = {space("s1", "one", {split})};
  use_listing(l);
  struct Case {
    bool seen;
    std::optional<api::WaitingKind> pane_waits;
    std::optional<api::AgentActivity> other_pane;
    const char* badge;
  };
  const Case cases[] = {
      {false, std::nullopt, std::nullopt, "icons/status-done.svg"},
      {true, std::nullopt, std::nullopt, "icons/status-idle.svg"},
      {false, api::WaitingKind::Queued, std::nullopt, "icons/status-queued.svg"},
      {false, std::nullopt, api::AgentActivity::Working, "icons/status-working.svg"},  // working before done
      {true, std::nullopt, api::AgentActivity::Blocked, "icons/status-blocked.svg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.badge);
    with_sidebar([&](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) {
      auto& pane = s.listing->ungrouped[0].tabs[0].panes[0];
      pane.waiting = std::nullopt;
      if (c.pane_waits) pane.waiting = api::AgentWaiting{*c.pane_waits, "", std::nullopt, 0};
      s.listing->ungrouped[0].tabs[0].panes[1].activity = c.other_pane;
      api::ConversationSummary conv;
      conv.id = "c1";
      conv.activity = api::AgentActivity::Idle;
      conv.seen = c.seen;
      conv.steps.resize(3);
      for (auto& st : conv.steps) st.done = true;
      s.conversations = {conv};
      cx.notify();
    });
    window->draw();
    const auto icons = icons_in(window->scene(), *window->bounds_of("tab.t-split"));
    for (const char* other : {"icons/status-done.svg", "icons/status-idle.svg", "icons/status-queued.svg",
                              "icons/status-working.svg", "icons/status-blocked.svg"})
      EXPECT_EQ(has_icon(icons, other), std::string_view(other) == c.badge) << other;
  }
}

}  // namespace
