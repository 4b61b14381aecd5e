// The agents listing as the user meets it: sections by state, the heading's counts, search and
// chips that narrow it (and are kept in filters.json), folds kept in sections.json, the rows'
// requests to the root, the flash of an agent that appears, and the board view fed by the pushes.
#include "../support/hub_page.h"
#include "fixture.h"
#include "views/ui/entity_icons.h"
#include "../support/ui_fixture.h"
#include "state/listing/filters.h"
#include "state/canvas/agents_view.h"
#include "state/keyed_file.h"

namespace {

using namespace listing_test;

std::vector<std::string> agent_rows(Bench& b) {
  return b.rows({"list-conversation-c-login", "list-conversation-c-rate", "list-conversation-c-deploy",
                 "list-conversation-c-elsewhere", "list-shell-p-kiro"});
}

TEST(AgentsListing, SectionsByStateAndWhatARowOpens) {
  Bench b(ListingKind::Agents);
  b.push(demo_feeds());
  // The agent in a space the page does not list is not there.
  EXPECT_EQ(agent_rows(b), (std::vector<std::string>{"list-conversation-c-deploy", "list-conversation-c-login",
                                                     "list-conversation-c-rate"}));
  EXPECT_TRUE(b.shown("list-section-needs-you"));
  EXPECT_TRUE(b.shown("list-section-working"));
  EXPECT_TRUE(b.shown("list-section-idle"));
  EXPECT_NE(b.text().find(no_spaces("Demo · 3")), std::string::npos);
  EXPECT_NE(b.text("list-conversation-c-login").find("Fixtheloginredirect"), std::string::npos);
  EXPECT_NE(b.text("list-conversation-c-login").find("Editedsrc/app.ts"), std::string::npos);

  b.click("list-conversation-c-login");
  ASSERT_EQ(b.requests.size(), 1u);
  const auto* reveal = std::get_if<app::page_request::Reveal>(&b.requests[0]);
  ASSERT_TRUE(reveal);
  EXPECT_EQ(reveal->space, "s-web");
  EXPECT_EQ(reveal->tab, std::optional<std::string>("t-web-2"));
  EXPECT_EQ(reveal->conversation, std::optional<std::string>("c-login"));
}

// An agent in a worktree space (a child of a listed space) is one of the page's agents, in both
// kinds: a conversation there and a shell agent started there are listed, placed in that space.
TEST(AgentsListing, AgentsOfAChildSpaceAreListed) {
  for (ListingKind kind : {ListingKind::Agents, ListingKind::Conversations}) {
    SCOPED_TRACE(kind == ListingKind::Agents ? "agents" : "conversations");
    Bench b(kind);
    Feeds f = demo_feeds();
    f.spaces[0].children = {space("s-web-fix", "web: fix-login", "fix-login")};
    f.conversations.push_back(conversation("c-worktree", "s-web-fix", 3500));
    f.conversations.back().title = "Fix it in the worktree";
    api::ShellAgent shell;
    shell.space_id = "s-web-fix";
    shell.tab_id = "t-fix-1";
    shell.pane_id = "p-fix";
    shell.tool = "kiro";
    shell.tab_name = "by hand";
    f.shell_agents.push_back(shell);
    b.push(f);
    ASSERT_TRUE(b.shown("list-conversation-c-worktree"));
    EXPECT_NE(b.text("list-conversation-c-worktree").find("fix-login"), std::string::npos) << b.text("list-conversation-c-worktree");
    if (kind == ListingKind::Agents) {
      EXPECT_TRUE(b.shown("list-shell-p-fix"));
      EXPECT_NE(b.text().find(no_spaces("Demo · 5")), std::string::npos);
    }
    EXPECT_FALSE(b.shown("list-conversation-c-elsewhere"));  // a space the page does not list
  }
}

TEST(AgentsListing, EndedIsFoldedUntilOpenedAndTheFoldIsKept) {
  Bench b(ListingKind::Agents);
  Feeds f = demo_feeds();
  f.conversations[1].terminal_open = false;  // c-rate has ended
  b.push(f);
  EXPECT_TRUE(b.shown("list-section-ended"));
  EXPECT_FALSE(b.shown("list-conversation-c-rate"));
  EXPECT_NE(b.text().find(no_spaces("Demo · 2")), std::string::npos);  // ended agents are not counted
  b.click("list-section-ended");
  EXPECT_TRUE(b.shown("list-conversation-c-rate"));
  EXPECT_NE(read_text(b.sections_path()).find("\"agents.ended\": true"), std::string::npos);
  b.click("list-section-working");
  EXPECT_FALSE(b.shown("list-conversation-c-login"));
  EXPECT_TRUE(b.state().section_folded(listing::AgentState::Working));
}

TEST(AgentsListing, SearchNarrowsSavesAndClears) {
  Bench b(ListingKind::Agents);
  b.push(demo_feeds());
  b.w->window().focus(b.state().search->read(b.t.app()).focus_handle());
  b.w->simulate_input("deploy");
  b.redraw();
  EXPECT_EQ(agent_rows(b), (std::vector<std::string>{"list-conversation-c-deploy"}));
  EXPECT_NE(b.text().find(no_spaces("Demo · 1 of 3")), std::string::npos);
  EXPECT_TRUE(b.shown("agents-filters-clear-query"));
  EXPECT_EQ(listing::listing_filters::load(b.filters_path()).agents.query, "deploy");

  b.w->simulate_input("zzz");
  b.redraw();
  EXPECT_NE(b.text().find("Nomatches"), std::string::npos);

  // Clear takes the choices back too, not only the text.
  b.click("agents-state");
  b.click("menu-row-Idle");
  EXPECT_TRUE(b.shown("agents-filters-clear-state"));
  b.click("agents-filters-clear-all");
  EXPECT_EQ(agent_rows(b).size(), 3u);
  EXPECT_FALSE(b.shown("agents-filters-clear-all"));
  EXPECT_FALSE(b.shown("agents-filters-clear-state"));
  EXPECT_EQ(b.state().search->read(b.t.app()).text(), "");
  EXPECT_EQ(listing::listing_filters::load(b.filters_path()).agents, listing::AgentFilter{});
}

// An agents page set up after another program of the same app id changed the agents filter
// shows that program's search, not the one this program typed before.
TEST(AgentsListing, ANewPageReadsTheFiltersAnotherProgramSaved) {
  Bench b(ListingKind::Agents);
  b.push(demo_feeds());
  b.w->window().focus(b.state().search->read(b.t.app()).focus_handle());
  b.w->simulate_input("deploy");
  b.redraw();
  ASSERT_EQ(listing::listing_filters::load(b.filters_path()).agents.query, "deploy");
  // The other program's save, with this program's pulls record kept.
  listing::ListingFilters other = listing::listing_filters::load(b.filters_path());
  other.agents.query = "login";
  write_text(b.filters_path(), listing::listing_filters::to_json(other));

  ListingPage::Setup s;
  s.kind = ListingKind::Agents;
  s.sections_path = b.sections_path();
  s.filters_path = b.filters_path();
  auto next = ListingPage::make(b.t.app(), std::move(s));
  b.t.run_until_parked();
  EXPECT_EQ(next.read(b.t.app()).agent_filter.query, "login");
  EXPECT_EQ(next.read(b.t.app()).search->read(b.t.app()).text(), "login");
}

// A filter that keeps every agent leaves the heading's count without its "of" part.
TEST(AgentsListing, AFilterKeepingEveryAgentCountsWithoutOf) {
  Bench b(ListingKind::Agents);
  b.push(demo_feeds());
  b.click("agents-provider");
  b.click("menu-row-Claude Code");
  ASSERT_TRUE(b.shown("agents-filters-clear-provider"));
  EXPECT_EQ(agent_rows(b).size(), 3u);
  EXPECT_NE(b.text().find(no_spaces("Demo · 3")), std::string::npos);
  EXPECT_EQ(b.text().find(no_spaces("3 of 3")), std::string::npos);
}

TEST(AgentsListing, ChipsChooseAndPillsRemove) {
  Bench b(ListingKind::Agents);
  b.push(demo_feeds());
  b.click("agents-space");
  b.click("menu-row-api");
  EXPECT_EQ(agent_rows(b), (std::vector<std::string>{"list-conversation-c-deploy", "list-conversation-c-rate"}));
  EXPECT_TRUE(b.shown("agents-filters-clear-space"));
  EXPECT_EQ(listing::listing_filters::load(b.filters_path()).agents.space_id, std::optional<std::string>("s-api"));

  b.click("agents-state");
  b.click("menu-row-Idle");
  EXPECT_EQ(agent_rows(b), (std::vector<std::string>{"list-conversation-c-rate"}));
  b.click("agents-filters-clear-space");
  EXPECT_FALSE(b.shown("agents-filters-clear-space"));
  EXPECT_TRUE(b.shown("agents-filters-clear-state"));

  // A stored space that is no longer offered is set aside, not lost.
  b.act([](ListingPage& p, gui::Context<ListingPage>& c) {
    p.change_filters([](ListingPage& me) { me.agent_filter = listing::AgentFilter{.space_id = "s-gone"}; }, c);
  });
  EXPECT_EQ(agent_rows(b).size(), 3u);
  EXPECT_FALSE(b.shown("agents-filters-clear-space"));
  EXPECT_EQ(listing::listing_filters::load(b.filters_path()).agents.space_id, std::optional<std::string>("s-gone"));

  // The switch is worded by the forges of the page's repositories.
  EXPECT_NE(b.text("agents-with-pr").find("Hasapullrequest"), std::string::npos);
  Feeds gitlab = demo_feeds();
  api::PullRequestGroup group;
  group.space_id = "s-web";
  group.forge = api::Forge::GitLab;
  gitlab.pull_request_groups = {group};
  b.push(gitlab);
  EXPECT_NE(b.text("agents-with-pr").find("Hasamergerequest"), std::string::npos);
}

// The keyboard reaches every control of the chips bar and the table: the switch, each pill's
// remove button, Clear, the heads and the sections are tab stops, and Enter on one is a click.
TEST(AgentsListing, TheChipsHeadsAndSectionsAreTabStops) {
  Bench b(ListingKind::Agents);
  std::vector<gui::KeyBinding> keys;
  if (auto k = gui::KeyBinding::create("tab", std::make_unique<gui::FocusNext>(), "")) keys.push_back(std::move(*k));
  b.t.app().bind_keys(std::move(keys));
  b.push(demo_feeds());
  b.w->window().focus(b.state().search->read(b.t.app()).focus_handle());
  b.w->simulate_input("deploy");
  b.redraw();
  auto tab_to = [&](std::string_view id) {
    for (int i = 0; i < 20; ++i) {
      b.w->simulate_keystrokes("tab");
      b.redraw();
      if (b.w->window().focused_bounds() && b.w->window().focused_bounds() == b.w->bounds_of(id)) return true;
    }
    return false;
  };
  ASSERT_TRUE(tab_to("agents-with-pr"));
  b.w->simulate_keystrokes("enter");
  b.redraw();
  EXPECT_TRUE(listing::listing_filters::load(b.filters_path()).agents.with_pr);
  ASSERT_TRUE(tab_to("agents-filters-clear-query"));
  b.w->simulate_keystrokes("enter");
  b.redraw();
  EXPECT_EQ(listing::listing_filters::load(b.filters_path()).agents.query, "");
  EXPECT_FALSE(b.shown("agents-filters-clear-query"));
  ASSERT_TRUE(tab_to("agents-filters-clear-all"));
  b.w->simulate_keystrokes("enter");
  b.redraw();
  EXPECT_EQ(listing::listing_filters::load(b.filters_path()).agents, listing::AgentFilter{});

  // So are the sortable heads and the sections' fold toggles.
  ASSERT_TRUE(tab_to("list-head-2"));
  b.w->simulate_keystrokes("enter");
  b.redraw();
  EXPECT_EQ(b.state().sort.column, 2u);
  EXPECT_EQ(b.state().sort.direction, listing::SortDirection::Ascending);
  ASSERT_TRUE(tab_to("list-section-working"));
  b.w->simulate_keystrokes("enter");
  b.redraw();
  EXPECT_FALSE(b.shown("list-conversation-c-login"));
}

// A push is listed off the main thread: the page shows what it had until the new list is made,
// a later push supersedes an earlier one, and a list made for an older request is never shown.
TEST(AgentsListing, APushShowsOnceListedAndTheNewestPushWins) {
  Bench b(ListingKind::Agents);
  b.push(demo_feeds());
  Feeds first = demo_feeds();
  first.conversations.push_back(conversation("c-first", "s-web", 5000));
  Feeds second = demo_feeds();
  second.conversations.push_back(conversation("c-second", "s-api", 6000));
  std::optional<listing::AgentListInput> stale;
  b.page->update(b.t.app(), [&](ListingPage& p, gui::Context<ListingPage>& c) {
    p.set_feeds(std::move(first), c);
    stale = p.agent_list_input(true);
    p.set_feeds(std::move(second), c);
  });
  b.w->window().refresh();
  b.w->draw();
  EXPECT_TRUE(b.shown("list-conversation-c-login"));
  EXPECT_FALSE(b.shown("list-conversation-c-first"));
  EXPECT_FALSE(b.shown("list-conversation-c-second"));
  b.redraw();
  EXPECT_TRUE(b.shown("list-conversation-c-second"));
  EXPECT_FALSE(b.shown("list-conversation-c-first"));
  EXPECT_NE(b.text().find(no_spaces("Demo · 4")), std::string::npos);
  // The first push's list, made late, is dropped.
  b.act([&](ListingPage& p, gui::Context<ListingPage>& c) { p.take_agent_list(listing::derive_agent_list(*stale), c); });
  EXPECT_TRUE(b.shown("list-conversation-c-second"));
  EXPECT_FALSE(b.shown("list-conversation-c-first"));
}

TEST(AgentsListing, ANewAgentFlashesButTheFirstPushDoesNot) {
  Bench b(ListingKind::Agents);
  b.push(demo_feeds());
  EXPECT_TRUE(b.state().row_motion.state_marks.empty());
  Feeds more = demo_feeds();
  more.conversations.push_back(conversation("c-new", "s-web", 5000));
  b.push(more);
  EXPECT_EQ(b.state().row_motion.state_marks.count("c-new"), 1u);
  EXPECT_TRUE(b.state().motion_ticker.valid());
  // The ticker ends the flash once its time is over.
  b.t.advance_clock(std::chrono::milliseconds(700));
  b.redraw();
  EXPECT_TRUE(b.state().row_motion.state_marks.empty());
}

// A row that moves down for a new agent above it glides from its old place at its full width.
TEST(AgentsListing, AMovedRowGlidesAtItsFullWidth) {
  Bench b(ListingKind::Agents);
  b.push(demo_feeds());
  const auto before = *b.w->bounds_of("list-conversation-c-login");
  Feeds more = demo_feeds();
  more.conversations.push_back(conversation("c-new", "s-api", 5000, api::AgentActivity::Blocked));
  b.push(more);
  ASSERT_EQ(b.state().row_motion.move_marks.count("c-login"), 1u);
  const auto gliding = *b.w->bounds_of("list-conversation-c-login");
  const auto still = *b.w->bounds_of("list-conversation-c-deploy");
  EXPECT_FLOAT_EQ(gliding.size.width.value, still.size.width.value);
  EXPECT_FLOAT_EQ(gliding.origin.x.value, still.origin.x.value);
  EXPECT_NEAR(gliding.origin.y.value, before.origin.y.value, 1.5f);  // starts where it was
  b.t.advance_clock(std::chrono::milliseconds(300));
  b.redraw();
  const auto settled = *b.w->bounds_of("list-conversation-c-login");
  EXPECT_GT(settled.origin.y.value, before.origin.y.value + 30.f);
  EXPECT_FLOAT_EQ(settled.size.width.value, still.size.width.value);
}

TEST(AgentsListing, SortingByAHeadReordersWithinSections) {
  Bench b(ListingKind::Agents);
  Feeds f = demo_feeds();
  f.conversations[2].activity = api::AgentActivity::Working;  // two working agents
  b.push(f);
  b.click("list-head-2");  // Title, ascending
  EXPECT_EQ(agent_rows(b), (std::vector<std::string>{"list-conversation-c-deploy", "list-conversation-c-login",
                                                     "list-conversation-c-rate"}));
  b.click("list-head-2");
  b.click("list-head-2");  // back to the loaded order
  EXPECT_EQ(b.state().sort.direction, listing::SortDirection::None);
  // Adding the workspace names resets the sort.
  b.click("list-head-2");
  Feeds several = f;
  several.workspace_names = std::map<std::string, std::string>{{"w", "Demo"}};
  b.push(several);
  EXPECT_EQ(b.state().sort.direction, listing::SortDirection::None);
  EXPECT_NE(b.text("list-head-3").find("Workspace"), std::string::npos);
  EXPECT_TRUE(b.shown("list-head-8"));
}

// With several workspaces shown, a row's Workspace cell wears the workspace's own icon in its
// colour, as the sidebar draws it, before the name.
TEST(AgentsListing, TheWorkspaceCellShowsTheWorkspacesOwnIcon) {
  Bench b(ListingKind::Agents);
  Feeds f = demo_feeds();
  f.workspace_names = std::map<std::string, std::string>{{"w-atlas", "Atlas"}};
  f.workspace_of_space = {{"s-web", "w-atlas"}, {"s-api", "w-atlas"}};
  api::IconAppearance look;
  look.color = "#3b82f6";
  f.workspace_looks["w-atlas"] = listing::WorkspaceLook{look, nullptr};
  b.push(f);
  ASSERT_NE(b.text("list-head-3").find("Workspace"), std::string::npos);
  auto row = *b.w->bounds_of("list-conversation-c-login");
  const float s = b.w->window().scale_factor();
  const gui::Rgba blue = entity_icon::parse_color("#3b82f6")->to_rgba();
  bool tile = false;
  for (const auto& q : b.w->scene().quads()) {
    gui::Point<gui::Pixels> centre{gui::px((q.bounds.origin.x + q.bounds.size.width / 2) / s),
                                   gui::px((q.bounds.origin.y + q.bounds.size.height / 2) / s)};
    tile = tile || (row.contains(centre) && q.background.solid == blue);
  }
  EXPECT_TRUE(tile);
  EXPECT_NE(b.text("list-conversation-c-login").find("Atlas"), std::string::npos);
}

TEST(AgentsListing, TheCanvasViewIsKeptForTheNextPage) {
  Bench b(ListingKind::Agents, std::nullopt, true, std::nullopt, true);
  b.push(demo_feeds());
  EXPECT_TRUE(b.shown("agents-view"));
  b.click("agents-view-canvas");
  EXPECT_TRUE(b.shown("canvas-title"));
  EXPECT_FALSE(b.shown("agents-filters"));  // no chips over the canvas
  EXPECT_FALSE(b.shown("agents-history"));
  EXPECT_EQ(agents_view::read(state::KeyedFile(agents_view::path())).view, agents_view::AgentsView::Canvas);
  // A message between two agents is handed to the canvas.
  b.act([](ListingPage& p, gui::Context<ListingPage>& c) { p.add_message({"c-login", std::nullopt}, {"c-rate", std::nullopt}, c); });
  EXPECT_EQ(b.state().messages.size(), 1u);

  // The next agents page opens on the canvas; a stored graph opens the list.
  auto next = [&] {
    ListingPage::Setup s;
    s.kind = ListingKind::Agents;
    s.sections_path = b.sections_path();
    s.agents_view_path = b.dir / "corvex-desktop.agents-view.json";
    s.canvas = true;
    return ListingPage::make(b.t.app(), std::move(s));
  };
  EXPECT_EQ(next().read(b.t.app()).view_mode, agents_view::AgentsView::Canvas);
  agents_view::set_view(b.t.app(), agents_view::path(), agents_view::AgentsView::Graph);
  EXPECT_EQ(next().read(b.t.app()).view_mode, agents_view::AgentsView::List);
}

api::IssueEntry todo(std::string id) {
  api::IssueEntry e;
  e.id = id;
  e.identifier = "DEMO-" + id;
  e.workspace_id = "w-demo";
  e.title = "Issue " + id;
  e.status = api::IssueStatus::Todo;
  return e;
}

// The board shown on the page follows the pushes: a push made while the list was shown reaches it
// when it is opened, each later one while it is shown, and of two pushes in a row only the newer.
TEST(AgentsListing, TheBoardShownFollowsEachPushAndTheNewestWins) {
  Bench b(ListingKind::Agents, std::nullopt, true, test_support::demo_client(), true);
  Feeds f = demo_feeds();
  f.issues = std::vector<api::IssueEntry>{todo("i-1")};
  b.push(f);
  b.click("agents-view-kanban");
  EXPECT_TRUE(b.shown("kanban-card-issue:i-1"));
  EXPECT_TRUE(b.shown("kanban-card-c-login"));

  Feeds next = f;
  next.issues->push_back(todo("i-2"));
  next.conversations.erase(next.conversations.begin());
  b.push(next);
  EXPECT_TRUE(b.shown("kanban-card-issue:i-2"));
  EXPECT_FALSE(b.shown("kanban-card-c-login"));

  Feeds first = next, second = next;
  first.issues->push_back(todo("i-first"));
  second.issues->push_back(todo("i-second"));
  b.page->update(b.t.app(), [&](ListingPage& p, gui::Context<ListingPage>& c) {
    p.set_feeds(std::move(first), c);
    p.set_feeds(std::move(second), c);
  });
  b.redraw();
  EXPECT_TRUE(b.shown("kanban-card-issue:i-second"));
  EXPECT_FALSE(b.shown("kanban-card-issue:i-first"));
  EXPECT_TRUE(b.shown("kanban-card-issue:i-2"));
}

TEST(AgentsListing, APageWithoutTheCanvasHasNoViewSwitch) {
  Bench b(ListingKind::Agents);
  b.push(demo_feeds());
  EXPECT_FALSE(b.shown("agents-view"));
  EXPECT_TRUE(b.shown("agents-history"));
}

}  // namespace

// An agent's steps read as the ring the board's cards draw, with the done and total counts: the
// whole circle and, for two of four done, an arc of half a turn.
TEST(AgentsListing, StepsShowAProgressRingAndTheirCount) {
  Bench b(ListingKind::Agents);
  Feeds f = demo_feeds();
  f.conversations[1].steps = {{"Read", true}, {"Plan", true}, {"Edit", false}, {"Test", false}};
  b.push(std::move(f));
  const auto row = b.w->bounds_of("list-conversation-c-rate");
  const auto head = b.w->bounds_of("list-head-6");  // Steps
  ASSERT_TRUE(row && head);
  const gui::Bounds<gui::Pixels> cell{{head->origin.x, row->origin.y}, {head->size.width, row->size.height}};
  EXPECT_NE(b.text("list-conversation-c-rate").find("2/4"), std::string::npos);
  b.w->draw();
  const float scale = b.w->window().scale_factor();
  std::vector<std::size_t> strokes;  // the points of each stroked line inside the cell
  for (const auto& path : b.w->scene().paths()) {
    const auto pb = path.bounds();
    const gui::Point<gui::Pixels> centre{gui::px((pb.origin.x + pb.size.width / 2) / scale), gui::px((pb.origin.y + pb.size.height / 2) / scale)};
    if (path.mode == gui::Path::Mode::Stroke && cell.contains(centre) && path.contours.size() == 1)
      strokes.push_back(path.contours[0].size());
  }
  EXPECT_EQ(strokes, (std::vector<std::size_t>{49, 25})) << "the circle, then the arc of the done half";
}

namespace {

// c-login's tab opened two more: c-kid (listed, so nested under it) and a shell agent's tab; an
// agent of a space the page does not list opened c-far, which stays at the top.
Feeds opened_feeds() {
  Feeds f = demo_feeds();
  api::TabSummary own, kid, far, shell;
  own.id = "t-web-2";
  kid.id = "t-kid";
  kid.created_by = api::Creator{std::string("c-login"), std::nullopt, std::nullopt, std::nullopt};
  far.id = "t-far";
  far.created_by = api::Creator{std::string("c-elsewhere"), std::nullopt, std::nullopt, std::nullopt};
  shell.id = "t-shell";
  shell.created_by = api::Creator{std::nullopt, std::nullopt, std::string("p-kiro"), std::nullopt};
  f.spaces[0].tabs = {own, kid, far, shell};
  auto c_kid = conversation("c-kid", "s-web", 2500);
  c_kid.title = "Write the tests";
  c_kid.tab = api::ConversationTab{"t-kid", 3, "", api::LabelSource::Agent, 0};
  auto c_far = conversation("c-far", "s-web", 2400);
  c_far.title = "Port the parser";
  c_far.tab = api::ConversationTab{"t-far", 4, "", api::LabelSource::Agent, 0};
  auto c_shell = conversation("c-shell", "s-web", 2300);
  c_shell.tab = api::ConversationTab{"t-shell", 5, "", api::LabelSource::Agent, 0};
  f.conversations[3].title = "";  // the opener in the other space is untitled
  f.conversations.push_back(c_kid);
  f.conversations.push_back(c_far);
  f.conversations.push_back(c_shell);
  api::ShellAgent kiro;
  kiro.space_id = "s-other";
  kiro.tab_id = "t-other";
  kiro.pane_id = "p-kiro";
  kiro.tool = "kiro";
  kiro.tab_name = "deploy";
  f.shell_agents.push_back(kiro);
  return f;
}

}  // namespace

// A row names the agent that opened its tab, nested under it or not, and whether it is an agent
// row or a conversation row; one whose tab no agent opened shows its title alone.
TEST(AgentsListing, ARowSaysWhichAgentOpenedItsTab) {
  for (ListingKind kind : {ListingKind::Agents, ListingKind::Conversations}) {
    SCOPED_TRACE(kind == ListingKind::Agents ? "agents" : "conversations");
    Bench b(kind);
    b.push(opened_feeds());
    ASSERT_TRUE(b.shown("list-conversation-c-far"));
    // The labels keep at most half the title's room: their ends may be cut.
    EXPECT_EQ(b.text("list-from-t-kid").rfind(no_spaces("from Fix the login"), 0), 0u) << b.text("list-from-t-kid");
    EXPECT_EQ(b.text("list-from-t-far").rfind(no_spaces("from New con"), 0), 0u) << b.text("list-from-t-far");
    EXPECT_EQ(b.text("list-from-t-shell"), no_spaces("from deploy"));
    EXPECT_FALSE(b.shown("list-from-t-web-2"));
    b.w->simulate_hover("list-from-t-far");
    b.t.advance_clock(std::chrono::milliseconds(800));
    b.redraw();
    EXPECT_NE(b.text().find(no_spaces("Opened by New conversation")), std::string::npos);
  }
}

// A nested row begins with an arrow in the faint colour: a child's at the title's start, each level
// further in 16 px to the right; a top-level row has none.
TEST(AgentsListing, ANestedRowIsMarkedByAnArrowIndentedByItsDepth) {
  Bench b(ListingKind::Agents);
  Feeds f = opened_feeds();
  api::TabSummary grand;
  grand.id = "t-grand";
  grand.created_by = api::Creator{std::string("c-kid"), std::nullopt, std::nullopt, std::nullopt};
  f.spaces[0].tabs.push_back(grand);
  auto c_grand = conversation("c-grand", "s-web", 2450);
  c_grand.title = "Grade the fixtures";
  c_grand.tab = api::ConversationTab{"t-grand", 6, "", api::LabelSource::Agent, 0};
  f.conversations.push_back(c_grand);
  b.push(f);
  ASSERT_TRUE(b.shown("list-conversation-c-grand"));
  b.w->draw();
  const float scale = b.w->window().scale_factor();
  // The leftmost glyph `c` drawn in a row: its left edge and its colour. The test text system draws
  // a glyph per byte, so the arrow is found by its first byte (nothing else in these rows has one).
  auto glyph = [&](const std::string& row, std::uint32_t c) -> std::optional<std::pair<float, gui::Rgba>> {
    auto area = b.w->bounds_of(row);
    if (!area) return std::nullopt;
    std::optional<std::pair<float, gui::Rgba>> found;
    for (const auto& s : b.w->scene().monochrome_sprites()) {
      const auto* g = std::get_if<gui::RenderGlyphParams>(&s.source);
      if (!g || g->glyph != c) continue;
      gui::Point<gui::Pixels> centre{gui::px((s.bounds.origin.x + s.bounds.size.width / 2) / scale),
                                     gui::px((s.bounds.origin.y + s.bounds.size.height / 2) / scale)};
      if (area->contains(centre) && (!found || s.bounds.origin.x / scale < found->first)) found = std::pair{s.bounds.origin.x / scale, s.color};
    }
    return found;
  };
  constexpr std::uint32_t arrow = 0xE2;  // "\u21b3"
  EXPECT_FALSE(glyph("list-conversation-c-login", arrow));
  auto top = glyph("list-conversation-c-login", 'F');  // "Fix the login redirect", at the title's start
  auto child = glyph("list-conversation-c-kid", arrow);
  auto grandchild = glyph("list-conversation-c-grand", arrow);
  ASSERT_TRUE(top && child && grandchild);
  EXPECT_NEAR(child->first, top->first, 3.0f);
  EXPECT_NEAR(grandchild->first - child->first, 16.0f, 0.5f);
  EXPECT_TRUE(views_test::same_color(child->second, theme::palette().fg_faint));
}

namespace {

// An idle agent whose tab a blocked one opened is listed with the idle agents, not under its opener
// among those that need the user.
TEST(AgentsListing, AnAgentOpenedByOneInAnotherStateIsListedInItsOwnState) {
  Bench b(ListingKind::Agents);
  Feeds f = demo_feeds();
  api::TabSummary opened;
  opened.id = "t-opened";
  opened.created_by = api::Creator{std::string("c-deploy"), std::nullopt, std::nullopt, std::nullopt};
  f.spaces[1].tabs = {opened};
  auto c_opened = conversation("c-opened", "s-api", 2500, api::AgentActivity::Idle);
  c_opened.tab = api::ConversationTab{"t-opened", 2, "", api::LabelSource::Agent, 0};
  f.conversations.push_back(c_opened);
  b.push(f);
  EXPECT_EQ(b.rows({"list-conversation-c-login", "list-conversation-c-rate", "list-conversation-c-deploy", "list-conversation-c-opened",
                    "list-section-needs-you", "list-section-working", "list-section-idle"}),
            (std::vector<std::string>{"list-section-needs-you", "list-conversation-c-deploy", "list-section-working",
                                      "list-conversation-c-login", "list-section-idle", "list-conversation-c-opened",
                                      "list-conversation-c-rate"}));
}

}  // namespace
