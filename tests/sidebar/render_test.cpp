// What the sidebar shows: its two faces, the content tabs, the navigation rows' counters, the
// spaces section's placeholders and found repositories.
#include <gtest/gtest.h>

#include "json/value.h"
#include "../support/ui_fixture.h"
#include "view_support.h"
#include "views/sidebar/render_parts.h"

using namespace sidebar;
using namespace sidebar_view_test;

namespace {

using Render = SidebarViewTest;
using K = SpaceListRow::Kind;

// The order of the rows is kept, so comparing the result with a list checks order and number as
// well as the texts.
std::vector<std::string> labels(const std::vector<SpaceListRow>& rows, K kind) {
  std::vector<std::string> out;
  for (const auto& r : rows)
    if (r.kind == kind) out.push_back(r.label);
  return out;
}

TEST_F(Render, SettingsPagesShowTheSettingsFace) {
  start();
  EXPECT_TRUE(shown("sidebar-tabs"));
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>& cx) {
    // The page that is open decides which face is drawn, and the notify makes the next draw take
    // up the change.
    s.open_target = state::page::Settings{"w-demo"};
    cx.notify();
  });
  EXPECT_TRUE(shown("settings-back"));
  EXPECT_TRUE(shown("settings-search"));
  EXPECT_FALSE(shown("sidebar-tabs"));
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>& cx) {
    s.settings_query = "no such setting";
    cx.notify();
  });
  EXPECT_TRUE(shown("settings-no-match"));
  click("settings-back");
  // The click reports the wish to leave and the page is then changed from outside: the test sets
  // Home itself before it expects the tabs again.
  EXPECT_EQ(events_of<LeaveSettings>().size(), 1u);
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>& cx) {
    s.open_target = state::page::Home{};
    cx.notify();
  });
  EXPECT_TRUE(shown("sidebar-tabs"));
}

TEST_F(Render, AHiddenSelectedTabGivesWayToTheFirstShownOne) {
  start();
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>& cx) {
    // The selected tab, number 1, is among the hidden ones. Spaces is hidden too, so the first one
    // left is number 2, the pull requests.
    s.prefs.hidden_tabs = {"spaces", "agents"};
    s.content_tab = 1;
    cx.notify();
  });
  // The selection is corrected while drawing, so content_tab can be checked only after this.
  draw();
  EXPECT_EQ(read().content_tab, 2);
  EXPECT_FALSE(shown("tab-Spaces"));
  EXPECT_FALSE(shown("tab-Agents"));
  EXPECT_TRUE(shown("tab-Pull requests"));
  click("tab-Run");
  EXPECT_EQ(read().content_tab, 3);
  EXPECT_TRUE(shown("tab-page-Processes"));
  // A page tab inside Run changes the open page, whereas the click on Run before it changed just
  // the content tab.
  click("tab-page-Processes");
  EXPECT_EQ(read().open_target, SidebarTarget(state::page::List{state::SidebarSection::Processes}));
}

TEST_F(Render, TheIssuesRowCountsOpenWorkAndMarksUnreviewedAgentIssues) {
  start();
  // The creator's text decides whose issue it is: those starting with "agent:" can raise the
  // marker, "owner" can't.
  auto issue = [](api::IssueStatus status, std::string by, std::optional<std::int64_t> reviewed = std::nullopt) {
    api::IssueEntry i;
    i.status = status;
    i.created_by = std::move(by);
    i.reviewed_at = reviewed;
    return i;
  };
  using S = api::IssueStatus;
  struct Case {
    const char* name;
    std::optional<std::vector<api::IssueEntry>> issues;
    bool count, marker;
  };
  const Case cases[] = {
      {"not loaded", std::nullopt, false, false},
      {"open work by the owner", std::vector{issue(S::Todo, "owner"), issue(S::InProgress, "owner"), issue(S::InReview, "owner")}, true, false},
      {"nothing open", std::vector{issue(S::InReview, "owner"), issue(S::Done, "agent:x")}, false, false},
      {"agent issue reviewed or closed", std::vector{issue(S::Canceled, "agent:x"), issue(S::Backlog, "agent:x", 5)}, false, false},
      {"agent backlog unreviewed", std::vector{issue(S::Backlog, "agent:x")}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    with_sidebar([&](Sidebar& s, gui::Context<Sidebar>& cx) {
      // An empty optional stands for issues that have not been loaded, which is different from a
      // loaded list without open work.
      if (c.issues) s.issues = std::vector<WorkspaceIssues>{{"w-demo", *c.issues}};
      else s.issues.reset();
      cx.notify();
    });
    EXPECT_EQ(shown("issues-count"), c.count);
    EXPECT_EQ(shown("issues-agent-marker"), c.marker);
  }
  // The General view keeps one list per workspace and counts them all.
  with_sidebar([&](Sidebar& s, gui::Context<Sidebar>& cx) {
    s.all_workspaces = true;
    s.issues = std::vector<WorkspaceIssues>{{"w-demo", {issue(S::Todo, "owner")}},
                                            {"w-other", {issue(S::InProgress, "owner"), issue(S::Backlog, "agent:x")}}};
    cx.notify();
  });
  ASSERT_TRUE(shown("issues-count"));
  EXPECT_EQ(views_test::text_in(window->scene(), *window->bounds_of("issues-count")), "2");
  EXPECT_TRUE(shown("issues-agent-marker"));
}

// Where the first letter drawn inside `area` begins.
std::optional<float> first_glyph_x(const gui::Scene& scene, gui::Bounds<gui::Pixels> area) {
  // It stays empty when no letter lies in the area, so callers have to check the result before
  // using it.
  std::optional<float> x;
  for (const auto& sprite : scene.monochrome_sprites()) {
    // The same list also holds sprites that are not letters, and one of those would give a wrong
    // left edge.
    if (!std::holds_alternative<gui::RenderGlyphParams>(sprite.source)) continue;
    const float cx = sprite.bounds.origin.x + sprite.bounds.size.width / 2, cy = sprite.bounds.origin.y + sprite.bounds.size.height / 2;
    // A letter belongs to the area when its centre does, so one that merely touches the edge from
    // a neighbouring line is left out.
    if (!area.contains({gui::px(cx), gui::px(cy)})) continue;
    // The leftmost position is kept because the sprites need not come in reading order.
    if (!x || sprite.bounds.origin.x < *x) x = sprite.bounds.origin.x;
  }
  return x;
}

TEST_F(Render, NotesLineUpWithTheRowsAndWorkspaceBlocksIndentTheirRows) {
  start();
  draw();
  // The row's place in the view of one workspace is taken now, as the base for the 27 px step
  // measured at the end.
  const auto web_alone = window->bounds_of("row.s-web");
  ASSERT_TRUE(web_alone);
  // This must be a copy: the sidebar's own listing is reset below, and the copy is put back later
  // as the listing of w-demo.
  const api::SpaceListing listing = *read().listing;
  // The text of a line below the section's title.
  auto line_x_below = [&](std::string_view id) {
    // Drawing first makes the bounds and the letters come from the same state.
    draw();
    auto b = window->bounds_of(id);
    EXPECT_TRUE(b);
    if (!b) return std::optional<float>();
    const float top = b->origin.y.value + b->size.height.value;
    // The strip begins at the lower edge of the named element and is 24 px high, so it takes in
    // the line right below it. It starts at x = 0 so that a lost side padding would show.
    return first_glyph_x(window->scene(), {{gui::px(0), gui::px(top)}, {gui::px(300), gui::px(24)}});
  };

  with_sidebar([](Sidebar& s, gui::Context<Sidebar>& cx) {
    s.listing.reset();
    s.list_error = "Server unreachable (down).";
    cx.notify();
  });
  draw();
  const auto title_x = first_glyph_x(window->scene(), *window->bounds_of("section-header-spaces"));
  const auto note_x = line_x_below("section-row-spaces");
  ASSERT_TRUE(title_x && note_x);
  // The tolerance leaves room for different first letters, whose drawn shapes do not begin at
  // exactly the same distance from the text's origin.
  EXPECT_NEAR(*note_x, *title_x, 1.5f) << "the note keeps its side padding";

  with_sidebar([&](Sidebar& s, gui::Context<Sidebar>& cx) {
    s.all_workspaces = true;
    s.list_error.reset();
    // The empty workspace comes first, with its note directly under its row, where the strip
    // looks.
    s.workspace_listings = {WorkspaceListing{"w-empty", {}}, WorkspaceListing{"w-demo", listing}};
    cx.notify();
  });
  // Each block's rows stand in its child list, 27 px in from the workspace's row.
  const auto empty_note_x = line_x_below("row-section.workspace.w-empty");
  ASSERT_TRUE(empty_note_x);
  EXPECT_NEAR(*empty_note_x, *title_x + 27, 1.5f);
  const auto web_in_block = window->bounds_of("row.s-web");
  ASSERT_TRUE(web_in_block);
  // Two boxes are compared here, not letters, so the tolerance can be tighter than above.
  EXPECT_NEAR(web_in_block->origin.x.value - web_alone->origin.x.value, 27, 0.5f);
  // An indented row has to become narrower, not just move: its right edge may not pass that of the
  // workspace's row.
  EXPECT_LT(web_in_block->size.width.value + web_in_block->origin.x.value,
            window->bounds_of("row-section.workspace.w-demo")->origin.x.value + window->bounds_of("row-section.workspace.w-demo")->size.width.value + 0.5f)
      << "the rows stay inside the list";
}

TEST_F(Render, TheGeneralViewLeavesOutThePipelineAndShowsPlaceholdersUntilListed) {
  start();
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) {
    s.all_workspaces = true;
    // General view, no listings and no error together mean that the answer is still awaited, which
    // is the state that shows placeholders.
    s.workspace_listings.clear();
    s.list_error.reset();
  });
  auto rows = space_list_rows(read());
  std::vector<float> fractions;
  for (const auto& r : rows)
    if (r.kind == K::Loading) fractions.push_back(r.fraction);
  // These are the lengths of the placeholder lines in the order of the rows, so adding or
  // reordering a placeholder changes this list.
  EXPECT_EQ(fractions, (std::vector<float>{0.46f, 0.62f, 0.50f, 0.70f}));
  // The first placeholder stands at the top level, the three after it one step (12 px) in.
  with_sidebar([](Sidebar&, gui::Context<Sidebar>& cx) { cx.notify(); });
  draw();
  std::vector<float> squares;
  const auto scroll = window->bounds_of("sidebar-scroll");
  ASSERT_TRUE(scroll);
  // The placeholders have no ids to look up, so their icons are recognised as 16 by 16 quads that
  // begin inside the scroll area.
  for (const auto& q : window->scene().quads())
    if (std::abs(q.bounds.size.width - 16) < 0.5f && std::abs(q.bounds.size.height - 16) < 0.5f &&
        scroll->contains({gui::px(q.bounds.origin.x), gui::px(q.bounds.origin.y)}))
      squares.push_back(q.bounds.origin.x);
  ASSERT_EQ(squares.size(), 4u);
  // All three are measured against the first one, so a step that grew from row to row would fail.
  for (std::size_t i = 1; i < 4; ++i) EXPECT_NEAR(squares[i] - squares[0], 12, 0.5f) << i;
  // An error takes the place of the placeholders. The rows are computed from the state directly,
  // so no draw is needed to see it.
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) { s.list_error = "Server unreachable (down)."; });
  EXPECT_EQ(labels(space_list_rows(read()), K::Note), std::vector<std::string>{"Server unreachable (down)."});
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>& cx) {
    // The listing loaded at the start is still held, although the General view does not show it,
    // and serves as the content of w-demo.
    s.workspace_listings = {WorkspaceListing{"w-demo", *s.listing}, WorkspaceListing{"w-empty", {}}};
    cx.notify();
  });
  EXPECT_FALSE(shown("pipeline"));
  EXPECT_TRUE(shown("row-section.workspace.w-demo"));
  // The error set above is still stored, yet the single note is the one for the empty workspace:
  // once there are listings, the error line gives way to them.
  EXPECT_EQ(labels(space_list_rows(read()), K::Note),
            std::vector<std::string>{"No spaces yet. A space is a folder where agents and terminals work."});
  // Folding stores the row's key in the folded set, and the rows below the workspace disappear
  // with it.
  click("section.workspace.w-demo");
  EXPECT_TRUE(read().folded.count("section.workspace.w-demo"));
  EXPECT_FALSE(shown("row.s-web"));
}

// A hub that answers the list of spaces with a record the program cannot read (a space of an
// unknown kind) was reached: the Spaces section says so in plain words, neither a bare "Server
// unreachable." nor the reader's message.
TEST_F(Render, AListOfSpacesThatCannotBeReadShowsWhy) {
  // The kind differs from the readable "folder" in its first letter alone, and that is enough to
  // make the whole answer unreadable. The route has to be in place before start() loads the list.
  hub().add_route(R"({"path": "/api/spaces", "query": {"workspace": "w-demo"}, "body": {"groups": [],
      "ungrouped": [{"id": "s-odd", "kind": "Folder", "name": "odd", "path": "/home/demo/odd", "agents": {"working": 0, "idle": 0, "blocked": 0, "done": 0}, "tabCount": 0, "customIcon": false, "children": [], "tabs": []}],
      "order": []}})");
  start();
  ASSERT_FALSE(read().listing);
  ASSERT_TRUE(read().list_error);
  draw();
  const auto scroll = window->bounds_of("sidebar-scroll");
  ASSERT_TRUE(scroll);
  const std::string shown = views_test::text_in(window->scene(), *scroll);
  // The text gathered from the scene is compared without spaces, so the expected message is
  // stripped in the same way.
  EXPECT_NE(shown.find(views_test::without_spaces(*read().list_error)), std::string::npos) << shown;
  EXPECT_EQ(*read().list_error, "The server's answer could not be read.");
  // "Folder" is the value that could not be read; finding it on screen would mean that the
  // reader's message had leaked through.
  EXPECT_EQ(shown.find("Folder"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("unreachable"), std::string::npos) << shown;
}

TEST_F(Render, FoundRepositoriesFollowTheDiscoveryMode) {
  start();
  // Each repository brings one worktree on the branch "feature", so a found list shows at once
  // whether worktrees are listed as well. The optional space id marks a repository that is already
  // a space.
  auto repo = [](std::string name, bool hidden, std::optional<std::string> space = std::nullopt) {
    api::DiscoveredRepository r;
    r.name = name;
    r.path = "/src/" + name;
    r.hidden = hidden;
    r.space_id = std::move(space);
    r.worktrees = {api::DiscoveredWorktree{"/src/" + name + "-wt", std::string("feature"), std::nullopt}};
    return r;
  };
  struct Case {
    const char* name;
    api::DiscoveryMode mode;
    std::vector<api::DiscoveredRepository> repos;
    bool brain_only;
    std::vector<std::string> found;
    std::vector<std::string> notes;
    bool tree;
  };
  using M = api::DiscoveryMode;
  const std::string none = "No spaces yet. A space is a folder where agents and terminals work.";
  // Curated shows no found repositories. Both adds those without a space beside the tree, so "b"
  // with its space id is left out. All replaces the tree, keeps repositories that are spaces and
  // adds their worktrees. When nothing is found, a single line about repositories stands instead
  // of the one about spaces.
  const Case cases[] = {
      {"curated, brain only", M::Curated, {repo("a", false)}, true, {}, {none}, false},
      {"curated with spaces", M::Curated, {repo("a", false)}, false, {}, {}, true},
      {"both: a repository instead of the empty line", M::Both, {repo("a", false), repo("b", false, "s-b")}, true, {"a"}, {}, false},
      {"all: no tree, spaces listed, worktrees follow", M::All, {repo("a", false, "s-a")}, false, {"a", "feature"}, {}, false},
      {"both, none found, brain only: one empty line", M::Both, {}, true, {}, {"No repository found under the folders yet."}, false},
      {"two hidden", M::Both, {repo("a", true), repo("b", true)}, false,
       {}, {"No repository found under the folders yet."}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    with_sidebar([&](Sidebar& s, gui::Context<Sidebar>&) {
      api::DiscoveryListing d;
      d.config.mode = c.mode;
      d.repositories = c.repos;
      s.discovery = d;
      // The cases share one sidebar, so the switch is set back each time.
      s.show_hidden_discovered = false;
      // A case that clears the groups leaves them cleared for the next one. For the cases with
      // spaces a group is put back if there is none, so that the tree has something to show.
      if (c.brain_only) s.listing->groups.clear();
      else if (s.listing->groups.empty()) s.listing = api::SpaceListing{{api::GroupListing{"g", "G", std::nullopt, {}}}, {}, {}};
    });
    auto rows = space_list_rows(read());
    EXPECT_EQ(labels(rows, K::Discovered), c.found);
    EXPECT_EQ(labels(rows, K::Note), c.notes);
    EXPECT_EQ(labels(rows, K::Tree).empty(), !c.tree);
  }
  // The toggle shows the hidden ones, faint.
  EXPECT_EQ(labels(space_list_rows(read()), K::DiscoveredToggle), std::vector<std::string>{"Show 2 hidden"});
  // This goes on from the last case, the one with two hidden repositories, so that case has to
  // remain last.
  click("discovered-hidden-toggle");
  auto rows = space_list_rows(read());
  EXPECT_EQ(labels(rows, K::DiscoveredToggle), std::vector<std::string>{"Hide the hidden"});
  // The mode is still Both, so the hidden repositories appear without their worktrees.
  EXPECT_EQ(labels(rows, K::Discovered), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(shown("discovered./src/a"));
}

TEST_F(Render, ARootReadInPartGetsAWarningLine) {
  start();
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) {
    api::DiscoveryListing d;
    d.config.mode = api::DiscoveryMode::Both;
    // The first root was read but has the partial flag set and gets the general sentence with its
    // path. The second brings its own message, which is shown as it stands. The third has neither
    // and gives no line.
    d.roots = {api::DiscoveryRoot{"/src", std::nullopt, "ok", std::nullopt, true, 0},
               api::DiscoveryRoot{"/gone", std::nullopt, "missing", std::string("/gone: not found"), false, 0},
               api::DiscoveryRoot{"/fine", std::nullopt, "ok", std::nullopt, false, 3}};
    s.discovery = d;
  });
  EXPECT_EQ(labels(space_list_rows(read()), K::Warning),
            (std::vector<std::string>{"/src: the list may be incomplete.", "/gone: not found"}));
}

}  // namespace

namespace {

TEST_F(Render, DraggingAWorkspaceShowsWhereItLandsAndSendsItsNewPlace) {
  start();
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) {
    s.all_workspaces = true;
    s.workspaces = {api::WorkspaceSummary{"w-demo", "Demo", 3, std::nullopt, std::nullopt},
                    api::WorkspaceSummary{"w-two", "Two", 0, std::nullopt, std::nullopt},
                    api::WorkspaceSummary{"w-three", "Three", 0, std::nullopt, std::nullopt}};
    s.workspace_listings = {WorkspaceListing{"w-demo", *s.listing}, WorkspaceListing{"w-two", {}},
                            WorkspaceListing{"w-three", {}}};
    s.update_status.reset();  // no update card: the three rows fit above the footer
  });
  draw();
  auto from = window->center_of("row-section.workspace.w-three");
  auto target = *window->bounds_of("row-section.workspace.w-demo");
  // A point 4 px above the lower edge lies in the bottom half of the row, which means landing
  // after the workspace and not before it.
  gui::Point<gui::Pixels> lower{target.origin.x + gui::px(40), target.origin.y + target.size.height - gui::px(4)};
  // The drag stops here with the button still held; the release comes further down, so the mark
  // can be looked at in between.
  window->simulate_drag_to(from, lower, false);
  t.run_until_parked();
  ASSERT_TRUE(read().drop_target);
  EXPECT_EQ(*read().drop_target, (DropTarget{"workspace:w-demo", DropPosition::After}));
  // Over its own row nothing is marked.
  window->simulate_mouse_move(from, gui::MouseButton::Left);
  t.run_until_parked();
  EXPECT_FALSE(read().drop_target);
  // The pointer goes back to the target, because a release over the workspace's own row would have
  // no place to land.
  window->simulate_mouse_move(lower, gui::MouseButton::Left);
  // The log is emptied just before the release, so a PATCH found afterwards was caused by the drop
  // and not by loading or dragging.
  hub().control("DELETE", "/__fixture/requests");
  window->simulate_mouse_up(lower);
  t.run_until_parked();
  EXPECT_FALSE(read().drop_target);
  bool sent = false;
  json::Value log = hub().requests();
  // The log is searched for the one request that matters, since others may stand beside it. The
  // path names w-three, the workspace that was dragged, not the one it landed on.
  for (const auto& e : log.as_array())
    if (e.find("method")->as_string() == "PATCH" && e.find("path")->as_string() == "/api/workspaces/w-three") sent = true;
  EXPECT_TRUE(sent);
}

}  // namespace
