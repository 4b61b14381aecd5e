// The picture of a split tab: one cell per pane of its layout, where the workbench places it.
#include <algorithm>

#include <gtest/gtest.h>

#include "tree_support.h"
#include "views/sidebar/open.h"
#include "views/sidebar/tree_preview.h"
#include "views/ui/common.h"
#include "../support/ui_fixture.h"

using namespace sidebar;
using namespace tree_test;

namespace {

class Preview : public TreeTest {};

// "right" at 0.5, the right half "down" at 0.25: a | (b over c).
api::TabSummary split_tab() {
  // The helper makes three panes, which the layout hands out in order: pane 0 on the left, pane 1
  // at the top right and pane 2 below it.
  auto t = tab("t", "a", 1, "split", 3);
  // Each number is the share of the first child. 0.5 gives pane 0 the left half; within the right
  // half 0.25 gives pane 1 the top quarter and leaves 0.75 of the height to pane 2.
  t.layout = api::PaneLayout::split(
      "s1", api::SplitDirection::Right, 0.5f, api::PaneLayout::pane(t.panes[0].id),
      api::PaneLayout::split("s2", api::SplitDirection::Down, 0.25f, api::PaneLayout::pane(t.panes[1].id),
                             api::PaneLayout::pane(t.panes[2].id)));
  return t;
}

TEST(PreviewCells, FollowTheLayoutAndSkipLeavesWithoutAPane) {
  auto t = split_tab();
  t.panes[2].activity = api::AgentActivity::Blocked;
  auto places = layout_preview_cells(t.layout, t.panes, t.panes[1].id);
  ASSERT_EQ(places.size(), 3u);
  EXPECT_EQ(places[0].rect, (api::LayoutRect{0, 0, 0.5f, 1}));
  // Rectangles are fractions of the whole picture, so nested shares are multiplied out: x starts
  // at 0.5 after the left half, and the height is 0.25 of 1. These values are exact in binary,
  // which is why plain equality works.
  EXPECT_EQ(places[1].rect, (api::LayoutRect{0.5f, 0, 0.5f, 0.25f}));
  EXPECT_EQ(places[2].rect, (api::LayoutRect{0.5f, 0.25f, 0.5f, 0.75f}));
  EXPECT_TRUE(places[1].selected);
  EXPECT_FALSE(places[0].selected);
  EXPECT_TRUE(places[2].blocked);
  // The middle pane gone from the tab: its leaf gives no cell, the others keep their places.
  t.panes.erase(t.panes.begin() + 1);
  // The layout still names the erased pane's leaf; only the list of panes got shorter. The second
  // place is therefore pane 2 with its old rectangle, not stretched over the gap.
  places = layout_preview_cells(t.layout, t.panes, std::nullopt);
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[1].rect, (api::LayoutRect{0.5f, 0.25f, 0.5f, 0.75f}));
  EXPECT_FALSE(places[0].selected || places[1].selected);
}

TEST_F(Preview, ACellTakesItsToolFromThePaneOrItsConversation) {
  show();
  auto t = split_tab();
  t.panes[0].tool = "codex";
  // This pane has no tool of its own, so the cell must find one through the conversation's id.
  // Pane 2 has neither a tool nor a conversation and ends up with none.
  t.panes[1].conversation_id = "c1";
  t.panes[0].file = api::PaneFileRef{"/src/main.cpp", "main.cpp"};
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) {
    api::ConversationSummary c;
    c.id = "c1";
    // The tool is the part of the seat before the colon: "claude:work" gives "claude".
    c.seat = "claude:work";
    s.conversations = {c};
  });
  LayoutPreview p = tab_layout_preview(read(), t, std::nullopt);
  EXPECT_EQ(p.label, "split");
  ASSERT_EQ(p.cells.size(), 3u);
  EXPECT_EQ(p.cells[0].tool, std::optional<std::string>("codex"));
  EXPECT_EQ(p.cells[0].file_name, std::optional<std::string>("main.cpp"));
  EXPECT_EQ(p.cells[1].tool, std::optional<std::string>("claude"));
  EXPECT_EQ(p.cells[2].tool, std::nullopt);
}

TEST_F(Preview, HoveringASplitTabRowShowsItsPanes) {
  show();
  api::SpaceListing l;
  l.ungrouped = {space("a", "alpha", {split_tab()})};
  use_listing(l);
  window->simulate_hover("tab.t");
  t.advance_clock(std::chrono::seconds(2));
  t.run_until_parked();
  window->draw();
  EXPECT_TRUE(window->bounds_of("layout-preview"));
  // Cells are numbered from 0, so this is the third and last pane of the split.
  EXPECT_TRUE(window->bounds_of("layout-preview.cell.2"));
}

// The shown pane is marked in the picture only while its tab is the page: once another page is
// open, the pane the space last showed is no longer marked.
TEST_F(Preview, TheShownPaneIsMarkedOnlyWhileItsTabIsThePage) {
  show();
  api::SpaceListing l;
  auto split = split_tab();
  l.ungrouped = {space("a", "alpha", {split})};
  use_listing(l);
  // Hovers the tab's row afresh and returns the numbers of the cells that have an accent-coloured
  // border in the drawn scene.
  auto marked = [&] {
    // The lambda runs twice. Moving the pointer away and letting a second pass ends the earlier
    // hover, so the second run looks at a newly built picture.
    window->simulate_mouse_move(gui::Point<gui::Pixels>{gui::px(900), gui::px(900)});
    t.advance_clock(std::chrono::seconds(1));
    window->simulate_hover("tab.t");
    t.advance_clock(std::chrono::seconds(2));
    t.run_until_parked();
    window->draw();
    std::vector<int> out;
    for (int i = 0; i < 3; ++i) {
      auto cell = window->bounds_of("layout-preview.cell." + std::to_string(i));
      if (!cell) continue;
      for (const auto& q : window->scene().quads()) {
        const auto& b = q.bounds;
        // The far edges get half a pixel of tolerance, so that a border rounded slightly outwards
        // still belongs to its cell.
        bool inside = b.origin.x >= cell->origin.x.value && b.origin.y >= cell->origin.y.value &&
                      b.origin.x + b.size.width <= (cell->origin.x + cell->size.width).value + 0.5f &&
                      b.origin.y + b.size.height <= (cell->origin.y + cell->size.height).value + 0.5f;
        if (inside && q.border_widths.left > 0 && views_test::same_color(q.border_colors.left, ui::pal().accent)) {
          out.push_back(i);
          // One matching quad is enough; without the break a cell could be listed more than once.
          break;
        }
      }
    }
    return out;
  };
  // Opening the tab with a pane makes pane 1 the shown one, and cell 1 is that pane's, as the
  // leaves follow the order of the panes.
  with_sidebar([&](Sidebar& s, gui::Window&, gui::Context<Sidebar>& c) {
    open_space(s, "a", std::string("t"), split.panes[1].id, std::nullopt, c);
  });
  EXPECT_EQ(marked(), std::vector<int>{1});
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>& c) { open_target(s, state::page::Home{}, c); });
  EXPECT_EQ(marked(), std::vector<int>{});
}

// A cell's badge tells the same state as the split row's glyph: an idle agent that finished its
// steps unseen reads as done, a queued one as queued, not as merely idle.
TEST_F(Preview, ACellsBadgeShowsThePanesStateNotOnlyItsActivity) {
  show();
  auto split = split_tab();
  split.panes[0].tool = "claude";
  split.panes[0].activity = api::AgentActivity::Idle;
  split.panes[0].conversation_id = "c1";
  split.panes[1].tool = "codex";
  // Both panes have the same Idle activity on purpose. What tells them apart lies elsewhere: in
  // the conversation's steps for pane 0 and in `waiting` for pane 1.
  split.panes[1].activity = api::AgentActivity::Idle;
  split.panes[1].waiting = api::AgentWaiting{api::WaitingKind::Queued, "", std::nullopt, 0};
  api::SpaceListing l;
  l.ungrouped = {space("a", "alpha", {split})};
  use_listing(l);
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>& c) {
    api::ConversationSummary conv;
    conv.id = "c1";
    conv.seat = "claude";
    conv.activity = api::AgentActivity::Idle;
    // Both steps are finished, which turns the idle agent of pane 0 into a done one.
    conv.steps.resize(2);
    for (auto& st : conv.steps) st.done = true;
    s.conversations = {conv};
    c.notify();
  });
  window->simulate_hover("tab.t");
  t.advance_clock(std::chrono::seconds(2));
  t.run_until_parked();
  window->draw();
  // Collects the icon paths of the sprites whose top left corner lies in the given cell. Sprites
  // that do not come from an SVG are passed over, and a cell that was not drawn gives an empty
  // list.
  auto icons_in = [&](const std::string& id) {
    std::vector<std::string> out;
    auto cell = window->bounds_of(id);
    if (!cell) return out;
    for (const auto& sp : window->scene().monochrome_sprites())
      if (const auto* k = std::get_if<gui::SvgKey>(&sp.source))
        if (cell->contains(gui::Point<gui::Pixels>{gui::px(sp.bounds.origin.x), gui::px(sp.bounds.origin.y)}))
          out.emplace_back(k->path.view());
    return out;
  };
  auto has = [](const std::vector<std::string>& icons, std::string_view icon) {
    return std::find(icons.begin(), icons.end(), icon) != icons.end();
  };
  const auto done_cell = icons_in("layout-preview.cell.0");
  EXPECT_TRUE(has(done_cell, "icons/status-done.svg"));
  // The done icon must replace the idle one, not stand beside it.
  EXPECT_FALSE(has(done_cell, "icons/status-idle.svg"));
  EXPECT_TRUE(has(icons_in("layout-preview.cell.1"), "icons/status-queued.svg"));
}

}  // namespace
