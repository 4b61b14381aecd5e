// The agents board at another interface zoom: headers, cards and their texts grow or shrink with
// it, and a long column keeps its length in step, also for the cards it has not built.
#include <map>

#include "../support/hub_page.h"
#include "views/app/zoom.h"
#include "views/board/agents_kanban.h"

namespace {

using board::AgentsKanban;

std::optional<float> glyph_size(const gui::Scene& scene, gui::Bounds<gui::Pixels> area) {
  for (const auto& s : scene.monochrome_sprites()) {
    const auto* g = std::get_if<gui::RenderGlyphParams>(&s.source);
    if (!g) continue;
    const gui::Point<gui::Pixels> c{gui::px((s.bounds.origin.x + s.bounds.size.width / 2) / g->scale_factor),
                                    gui::px((s.bounds.origin.y + s.bounds.size.height / 2) / g->scale_factor)};
    if (area.contains(c)) return g->font_size;
  }
  return std::nullopt;
}

api::IssueEntry issue(int n, api::IssueStatus status) {
  api::IssueEntry e;
  e.id = "i-" + std::to_string(n);
  e.identifier = "DEMO-" + std::to_string(n);
  e.workspace_id = "w-demo";
  e.title = "Issue " + std::to_string(n);
  e.status = status;
  e.created_by = "owner";
  e.position = n;
  return e;
}

class BoardZoom : public test_support::HubPageTest {
 protected:
  void TearDown() override {
    app::apply_zoom(t.app(), 100);  // the zoom is process-wide
    HubPageTest::TearDown();
  }
  void open(std::vector<api::IssueEntry> issues, float width = 1720) {
    board = open_page<AgentsKanban>([this](gui::Window&, gui::App& cx) { return AgentsKanban::make(cx, test_support::demo_client(), dir / "agents-view.json"); },
                                    width, 900);
    ASSERT_TRUE(settle_until([&] { return board.read(t.app()).loads > 0; }));
    board::BoardRecords r;
    api::SpaceSummary s;
    s.id = "s-web";
    s.name = "web";
    r.spaces = {s};
    r.issues = std::move(issues);
    board.update(t.app(), [&](AgentsKanban& b, gui::Context<AgentsKanban>& c) { b.set_records(std::move(r), c); });
    ASSERT_TRUE(settle_until([&] { return shown("kanban-card-issue:i-0"); }));
  }
  void zoom(std::uint32_t percent) {
    app::apply_zoom(t.app(), percent);
    settle();
  }
  // Draws the board afresh, as any change of it does.
  void redraw() {
    board.update(t.app(), [](AgentsKanban&, gui::Context<AgentsKanban>& c) { c.notify(); });
    settle();
  }
  gui::Bounds<gui::Pixels> bounds(std::string_view id) {
    w->draw();
    auto b = w->bounds_of(id);
    EXPECT_TRUE(b) << id;
    return b.value_or(gui::Bounds<gui::Pixels>{});
  }
  gui::Entity<AgentsKanban> board;
};

TEST_F(BoardZoom, HeadersCardsAndTheirTextsFollowTheZoom) {
  open({issue(0, api::IssueStatus::Backlog), issue(1, api::IssueStatus::Todo)});
  auto measure = [&] {
    std::map<std::string, float> out;
    // Heights only: the columns share out the width the window leaves them.
    for (const char* id : {"kanban-header-backlog", "kanban-card-issue:i-0", "kanban-column-todo-all"})
      out[std::string(id) + " height"] = bounds(id).size.height.value;
    for (const char* id : {"kanban-header-backlog", "kanban-card-issue:i-0", "kanban-wip"})
      out[std::string(id) + " text"] = glyph_size(w->scene(), bounds(id)).value_or(-1);
    return out;
  };
  const auto normal = measure();
  for (std::uint32_t percent : {150u, 50u}) {
    SCOPED_TRACE(percent);
    zoom(percent);
    const float k = static_cast<float>(percent) / 100;
    const auto now = measure();
    // A card's and a column's 1 px borders stay thin lines.
    for (const auto& [what, v] : normal) EXPECT_NEAR(now.at(what), v * k, 2.0f) << what;
  }
}

TEST_F(BoardZoom, ALongColumnGrowsWithTheZoomWithTheCardsItHasNotBuilt) {
  std::vector<api::IssueEntry> issues;
  for (int i = 0; i < 300; ++i) issues.push_back(issue(i, api::IssueStatus::Backlog));
  open(std::move(issues));
  ASSERT_FALSE(shown("kanban-card-issue:i-299"));
  redraw();  // the column's length with the cards' measured heights
  const float normal = bounds("kanban-column-backlog-all").size.height.value;
  zoom(150);
  redraw();
  ASSERT_FALSE(shown("kanban-card-issue:i-299"));
  // Within 1 %: the cards' 1 px borders stay as they are.
  EXPECT_NEAR(bounds("kanban-column-backlog-all").size.height.value, normal * 1.5f, normal * 1.5f * 0.01f);
}

// The running count beside the lanes toggle stays one line in a board as narrow as a 760 px
// window leaves it at 150 %.
TEST_F(BoardZoom, TheRunningCountStaysOnOneLineWhenNarrowAndLarge) {
  app::apply_zoom(t.app(), 150);
  open({issue(0, api::IssueStatus::Backlog)}, 330);
  EXPECT_LT(bounds("kanban-wip").size.height.value, 12 * 1.5f * 2);
}

// At a large zoom in a narrow window the columns keep a least width and the board scrolls
// sideways: a header's title stays on its one line instead of wrapping in its 28 px row.
TEST_F(BoardZoom, ALargeZoomScrollsTheColumnsSidewaysInsteadOfSqueezingThem) {
  app::apply_zoom(t.app(), 150);
  open({issue(0, api::IssueStatus::Backlog), issue(1, api::IssueStatus::Todo)}, 1000);
  for (const char* key : {"backlog", "needs-you", "in-review", "done"}) {
    SCOPED_TRACE(key);
    const auto header = bounds(std::string("kanban-header-") + key);
    EXPECT_GE(header.size.width.value, 150 * 1.5f);
    EXPECT_FLOAT_EQ(header.size.height.value, 28 * 1.5f);
    EXPECT_GE(bounds(std::string("kanban-column-") + key + "-all").size.width.value, 150 * 1.5f);
  }
  EXPECT_EQ(text("kanban-header-needs-you"), "Needsyou0") << "one line, whole";
  // The last columns lie past the window's edge, in reach of the sideways scrollbar: a press at
  // its right end brings them into view.
  EXPECT_GT(bounds("kanban-header-done").right().value, 1000.f);
  const auto bar = bounds("kanban-scrollbar");
  const gui::Point<gui::Pixels> end{gui::px(bar.right().value - 2), gui::px(bar.top().value + bar.size.height.value / 2)};
  w->simulate_mouse_down(end, gui::MouseButton::Left);
  w->simulate_mouse_up(end, gui::MouseButton::Left);
  settle();
  EXPECT_LE(bounds("kanban-header-done").right().value, 1000.5f);
}

}  // namespace

// The finish dialog in a 560 px window at 150 %: its three buttons wrap inside it instead of
// running off its left edge, so "Cancel" stays in reach of the pointer.
TEST_F(BoardZoom, TheFinishDialogKeepsItsButtonsInsideANarrowWindowAtALargeZoom) {
  app::apply_zoom(t.app(), 150);
  open({issue(0, api::IssueStatus::Backlog), issue(1, api::IssueStatus::InReview)}, 560);
  // Scrolled to the last columns, as the user does to reach Done.
  const auto bar = bounds("kanban-scrollbar");
  const gui::Point<gui::Pixels> end{gui::px(bar.right().value - 2), gui::px(bar.top().value + bar.size.height.value / 2)};
  w->simulate_mouse_down(end, gui::MouseButton::Left);
  w->simulate_mouse_up(end, gui::MouseButton::Left);
  settle();
  w->simulate_drag("kanban-card-issue:i-1", "kanban-column-done-all");
  settle();
  ASSERT_TRUE(shown("done-merged"));
  for (const char* id : {"done-cancel", "done-canceled", "done-merged"}) {
    SCOPED_TRACE(id);
    const auto b = bounds(id);
    EXPECT_GE(b.left().value, 0.f);
    EXPECT_LE(b.right().value, 560.f);
  }
  click("done-cancel");
  settle();
  EXPECT_FALSE(shown("done-merged"));
}
