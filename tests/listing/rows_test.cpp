// The listing's derived rows: agent titles, order items with their openers, the filtered and
// nested agent rows, pull rows with their states and filter test, and the offsets rows glide by.
#include <gtest/gtest.h>

#include "state/listing/kind_list.h"
#include "state/listing/rows.h"

namespace {

using namespace listing;
using api::AgentActivity;

// Builds a conversation that counts as live: its terminal is open and it is not archived. A test
// that wants an ended agent has to clear terminal_open or set archived itself.
api::ConversationSummary conv(std::string id, std::string space, std::int64_t at, AgentActivity a = AgentActivity::Working) {
  api::ConversationSummary c;
  c.id = std::move(id);
  c.space_id = std::move(space);
  // Reads c.id rather than id, which was moved from two lines up; conv("a", ...) is thus titled
  // "Agent a", the text later origins are compared with.
  c.title = "Agent " + c.id;
  c.last_activity_at = at;
  c.activity = a;
  c.terminal_open = true;
  c.seat = "claude:work";
  return c;
}

// Path and repository name both derive from the name, so "web" gives "/src/web" and "web-repo".
// Without a branch, git stays unset, and no pull request can reach the space's agents by branch.
api::SpaceSummary space(std::string id, std::string name, std::optional<std::string> branch = std::nullopt) {
  api::SpaceSummary s;
  s.id = std::move(id);
  s.name = std::move(name);
  s.path = "/src/" + s.name;
  if (branch) {
    s.git.emplace();
    s.git->branch = branch;
    s.git->repo_name = s.name + "-repo";
  }
  return s;
}

// The two optional arguments are the two ways a tab names its opener: creator holds a conversation
// id, parent holds the id of another tab, whose agent then has to be looked up.
api::TabSummary tab(std::string id, std::optional<std::string> creator = std::nullopt, std::optional<std::string> parent = std::nullopt) {
  api::TabSummary t;
  t.id = std::move(id);
  if (creator) t.created_by = api::Creator{creator, std::nullopt, std::nullopt, std::nullopt};
  t.parent_tab_id = std::move(parent);
  return t;
}

TEST(ListingRows, Titles) {
  auto c = conv("c1", "s", 0);
  c.title.clear();
  EXPECT_EQ(display_title(c), "New conversation");
  // The pane is counted from 0 and shown from 1, so pane 1 reads "2". With the label source
  // Number, the stored label "named" is passed over.
  c.tab = api::ConversationTab{"t", 3, "named", api::LabelSource::Number, 1};
  EXPECT_EQ(display_title(c), "Tab 3 \u203a 2");
  // The first pane adds no suffix: pane 0 gives "Tab 3", not "Tab 3 › 1".
  c.tab->pane = 0;
  EXPECT_EQ(display_title(c), "Tab 3");
  c.tab->label_source = api::LabelSource::Name;
  EXPECT_EQ(display_title(c), "named");
  api::ShellAgent a;
  a.tool = "kiro";
  EXPECT_EQ(shell_title(a, "Kiro"), "Kiro");
  // The name passed in is the last resort: a numbered tab beats it, and a tab name beats both,
  // even though numbered stays true below.
  a.numbered = true;
  a.tab_number = 4;
  a.pane = 1;
  EXPECT_EQ(shell_title(a, "Kiro"), "Tab 4 \u203a 2");
  a.tab_name = "deploy";
  EXPECT_EQ(shell_title(a, "Kiro"), "deploy");
  EXPECT_EQ(tool_of("claude:work"), "claude");
  EXPECT_EQ(tool_of("codex"), "codex");
  // An empty last action is still a value and is shown as such. The summary steps in only once the
  // field is reset.
  c.last_action = "";
  c.summary = "a summary";
  EXPECT_EQ(last_action_text(c), "");
  c.last_action.reset();
  EXPECT_EQ(last_action_text(c), "a summary");
}

TEST(ListingRows, OrderItemsFindOpenersAndStates) {
  std::vector<api::SpaceSummary> spaces = {space("s", "web")};
  // One tab for each way of finding an opener: none named, another conversation, the conversation
  // running in the tab itself, and a parent tab. "t-shell" is not among the space's tabs, so its
  // agent has to be found through the shell agent's own tab_id.
  spaces[0].tabs = {tab("t-parent"), tab("t-child", "c-parent"), tab("t-self", "c-self"), tab("t-shell-kid", std::nullopt, "t-shell")};
  auto parent = conv("c-parent", "s", 30);
  parent.tab = api::ConversationTab{"t-parent", 1, "", api::LabelSource::Agent, 0};
  // Without a title of its own the parent shows as "New conversation", which is the origin its
  // child carries at the end of this test.
  parent.title.clear();
  auto child = conv("c-child", "s", 20, AgentActivity::Idle);
  child.tab = api::ConversationTab{"t-child", 2, "", api::LabelSource::Agent, 0};
  auto self = conv("c-self", "s", 10, AgentActivity::Blocked);
  self.tab = api::ConversationTab{"t-self", 3, "", api::LabelSource::Agent, 0};
  auto kid = conv("c-kid", "s", 5);
  kid.tab = api::ConversationTab{"t-shell-kid", 4, "", api::LabelSource::Agent, 0};
  auto closed = conv("c-closed", "s", 1);
  closed.terminal_open = false;
  auto archived = conv("c-archived", "s", 0);  // archived with its terminal still open
  archived.archived = true;
  api::ShellAgent shell;
  shell.space_id = "s";
  shell.tab_id = "t-shell";
  shell.pane_id = "p-shell";
  shell.activity = AgentActivity::Idle;
  // This order fixes the indexes checked below: the conversations take 0 to 5 as listed and the
  // shell agent follows at 6. The vector holds pointers to the locals, so they must outlive it.
  std::vector<const api::ConversationSummary*> cs = {&parent, &child, &self, &kid, &closed, &archived};
  // The third list gives the shell agents' titles, one for each agent in the second. "Kiro"
  // becomes the origin of c-kid.
  auto inputs = agent_order_inputs(cs, {&shell}, {"Kiro"}, spaces);
  ASSERT_EQ(inputs.items.size(), 7u);
  EXPECT_EQ(inputs.items[1].creator, std::optional<std::string>("c-parent"));
  EXPECT_FALSE(inputs.items[2].creator);                                   // its own conversation
  // A shell agent has no conversation id, so its pane id identifies it as an opener.
  EXPECT_EQ(inputs.items[3].creator, std::optional<std::string>("p-shell"));  // through the parent tab
  EXPECT_EQ(inputs.items[2].bucket, agent_order::AgentBucket::NeedsYou);
  EXPECT_EQ(inputs.items[4].bucket, agent_order::AgentBucket::Inactive);  // terminal closed: ended
  EXPECT_EQ(inputs.items[5].bucket, agent_order::AgentBucket::Inactive);  // archived: ended whatever it does
  EXPECT_EQ(inputs.items[6].time, 0);
  // An opener named by a tab but not listed opens nothing here; one listed later in the list does.
  spaces[0].tabs.push_back(tab("t-orphan", "c-gone"));
  spaces[0].tabs.push_back(tab("t-late", "c-closed"));
  auto orphan = conv("c-orphan", "s", 3);
  orphan.tab = api::ConversationTab{"t-orphan", 5, "", api::LabelSource::Agent, 0};
  auto late = conv("c-late", "s", 2);
  late.tab = api::ConversationTab{"t-late", 6, "", api::LabelSource::Agent, 0};
  auto more = agent_order_inputs({&orphan, &late, &closed}, {}, {}, spaces);
  ASSERT_EQ(more.items.size(), 3u);
  EXPECT_FALSE(more.items[0].creator);
  EXPECT_EQ(more.items[1].creator, std::optional<std::string>("c-closed"));
  // A conversation in the shell agent's tab: the shell agent, listed after the conversations, is
  // that tab's agent, so it stays the opener of the tab opened from there.
  auto twin = conv("c-twin", "s", 4);
  twin.tab = api::ConversationTab{"t-shell", 7, "", api::LabelSource::Agent, 0};
  auto shared = agent_order_inputs({&kid, &twin}, {&shell}, {"Kiro"}, spaces);
  ASSERT_EQ(shared.items.size(), 3u);
  EXPECT_EQ(shared.items[0].creator, std::optional<std::string>("p-shell"));
  auto rows = agent_order::order(inputs.items, {}, true);
  auto items = agent_order_items(rows, inputs);
  for (const auto& i : items) {
    if (i.id == "c-child") {
      EXPECT_EQ(i.depth, 1u);
      // The origin is the opener's displayed title, not its id: c-child was opened by c-parent,
      // whose title is empty.
      EXPECT_EQ(i.origin, std::optional<std::string>("New conversation"));
    }
    if (i.id == "c-kid") {
      EXPECT_EQ(i.origin, std::optional<std::string>("Kiro"));
    }
    if (i.id == "c-closed") {
      EXPECT_EQ(i.state, AgentState::Ended);
    }
  }
}

// Holds the spaces, conversations and pull request groups that a scope points to. Only s-web has a
// branch, so a match by branch can mark agents of that space alone.
struct AgentFixture {
  std::vector<api::SpaceSummary> spaces = {space("s-web", "web", "fix-login"), space("s-api", "api")};
  std::vector<api::ConversationSummary> convs;
  std::vector<api::PullRequestGroup> groups;
  AgentDerived derive(const std::vector<AgentOrderItem>& order, const AgentFilter& f) {
    AgentScope scope;
    scope.spaces = &spaces;
    // The reference matters: a copy in the loop would leave the scope pointing at a dead variable.
    // The scope is rebuilt on each call, since changing convs between calls may move its elements.
    for (const auto& c : convs) scope.conversations.push_back(&c);
    scope.pull_groups = &groups;
    return derive_agents(scope, order, f);
  }
};

// Flattens each row to "id:depth:origin", with "-" for no origin, so one comparison checks
// selection, order and nesting. r.at indexes the order list in d.base, not the filtered rows.
std::vector<std::string> ids(const AgentDerived& d) {
  std::vector<std::string> out;
  for (const auto& r : d.rows) out.push_back(std::string(d.base.order[r.at].id) + ":" + std::to_string(r.depth) + ":" + r.origin.value_or("-"));
  return out;
}

// Texts beyond ASCII are lower-cased as a whole, ASCII ones in place: a query finds both.
TEST(ListingRows, QueryWordsFindAccentedAndPlainTitles) {
  AgentFixture f;
  f.convs = {conv("a", "s-web", 3), conv("b", "s-api", 2), conv("c", "s-web", 1)};
  f.convs[0].title = "\u00c9TAPE Deux";
  f.convs[1].title = "Etape DEUX";
  f.convs[2].title = "Stra\u00dfe";
  std::vector<AgentOrderItem> order = {{"a"}, {"b"}, {"c"}};
  // Case is folded but accents are kept: "étape" finds only the accented title, and "ETAPE" below
  // only the plain one.
  EXPECT_EQ(ids(f.derive(order, AgentFilter{.query = "\u00e9tape deux"})), (std::vector<std::string>{"a:0:-"}));
  EXPECT_EQ(ids(f.derive(order, AgentFilter{.query = "ETAPE deux"})), (std::vector<std::string>{"b:0:-"}));
  EXPECT_EQ(ids(f.derive(order, AgentFilter{.query = "deux"})), (std::vector<std::string>{"a:0:-", "b:0:-"}));
  // Every word must be found, but not all in the title: "web" comes from the agent's space, as
  // "Straße" does not contain it.
  EXPECT_EQ(ids(f.derive(order, AgentFilter{.query = "STRA\u00dfE web"})), (std::vector<std::string>{"c:0:-"}));
}

TEST(ListingRows, QueryWordsAndPullRequestLinks) {
  AgentFixture f;
  f.convs = {conv("a", "s-web", 3), conv("b", "s-api", 2), conv("c", "s-web", 1)};
  f.convs[0].title = "Fix login form";
  f.convs[1].title = "Docs";
  f.convs[1].last_action = "fix the docs";
  f.convs[2].title = "Only fix";
  std::vector<AgentOrderItem> order = {{"a"}, {"b"}, {"c"}};
  // Blanks around and between words are ignored. Row c has "fix" in its title and "login" only in
  // its space's branch "fix-login"; row b has "fix" in its last action but "login" nowhere, so it
  // drops out.
  EXPECT_EQ(ids(f.derive(order, AgentFilter{.query = "  fix   LOGIN "})), (std::vector<std::string>{"a:0:-", "c:0:-"}));
  auto blank = f.derive(order, AgentFilter{.query = "   "});
  EXPECT_FALSE(blank.filtering);
  EXPECT_EQ(blank.rows.size(), 3u);
  EXPECT_TRUE(f.derive(order, AgentFilter{.query = "claude"}).rows.empty());  // the provider is not searched
  // A closed pull request marks no agent; a merged one does (by conversation or by branch).
  api::PullRequestGroup g;
  api::PullRequestSummary closed;
  closed.status = api::PullRequestStatus::Closed;
  // Points straight at b, so b would appear in the result below if closed requests counted.
  closed.conversation_id = "b";
  api::PullRequestSummary merged;
  merged.status = api::PullRequestStatus::Merged;
  // No conversation is named here, so the link runs through the checkout's space and branch. s-web
  // is on "fix-login", which marks a and c alike, since both run there.
  merged.branch = "fix-login";
  merged.checkout = api::PullRequestCheckout{"s-web", "web"};
  g.pull_requests = {closed, merged};
  f.groups = {g};
  EXPECT_EQ(ids(f.derive(order, AgentFilter{.with_pr = true})), (std::vector<std::string>{"a:0:-", "c:0:-"}));
}

TEST(ListingRows, NestingKeepsChildrenOfHiddenParents) {
  AgentFixture f;
  f.convs = {conv("top", "s-web", 3), conv("mid", "s-api", 2), conv("leaf", "s-web", 1)};
  f.convs[1].title = "Middle";
  // Each item is id, origin and depth. The origin is the opener's title, hence "Middle" for the
  // conversation mid. Filtering by s-web hides mid, so the leaf's depth has to be worked out again
  // from the rows that remain.
  std::vector<AgentOrderItem> order = {{"top", std::nullopt, 0}, {"mid", "Agent top", 1}, {"leaf", "Middle", 2}};
  // The parent is hidden: the child rises to depth 0 and names it.
  EXPECT_EQ(ids(f.derive({order[1], order[2]}, AgentFilter{.space_id = "s-web"})),
            (std::vector<std::string>{"leaf:0:Middle"}));
  // The grandparent stays: the child sits one below it with its own origin.
  EXPECT_EQ(ids(f.derive(order, AgentFilter{.space_id = "s-web"})), (std::vector<std::string>{"top:0:-", "leaf:1:Middle"}));
  // A space no longer offered is set aside, and returns once offered.
  auto stale = f.derive(order, AgentFilter{.space_id = "s-gone"});
  EXPECT_FALSE(stale.filtering);
  EXPECT_EQ(stale.rows.size(), 3u);
  // The choices come from the whole list, not from the filter, and put api before web although the
  // fixture holds web first.
  EXPECT_EQ(stale.base.options.space_options, (std::vector<FilterOption>{{"s-api", "api"}, {"s-web", "web"}}));
}

TEST(ListingRows, PullRowStatesLabelsAndSortValues) {
  using S = api::PullRequestStatus;
  using C = api::ChecksState;
  using R = api::ReviewDecision;
  using P = PullState;
  // One line of the table is a status, its checks, its review decision and the states wanted, in
  // order. Ready needs an open request with passing checks and no review outstanding; unknown
  // checks add nothing. A draft with passing checks is not Ready but still shows requested
  // changes, and a merged one drops its failing checks.
  struct Case {
    S status;
    std::optional<C> checks;
    std::optional<R> review;
    std::vector<P> want;
  };
  for (const Case& c : std::initializer_list<Case>{
           {S::Open, C::Passing, std::nullopt, {P::Open, P::Ready}},
           {S::Open, C::Failing, std::nullopt, {P::Open, P::Failing}},
           {S::Open, std::nullopt, std::nullopt, {P::Open}},
           {S::Open, C::Passing, R::ReviewRequired, {P::Open}},
           {S::Draft, C::Passing, R::ChangesRequested, {P::Draft, P::ChangesRequested}},
           {S::Merged, C::Failing, std::nullopt, {P::Merged}},
       }) {
    api::PullRequestSummary pr;
    pr.status = c.status;
    pr.checks = c.checks;
    pr.review_decision = c.review;
    EXPECT_EQ(pull_row(pr, "web", "s", std::nullopt, false).states, c.want) << static_cast<int>(c.status);
  }
  api::PullRequestSummary pr;
  pr.number = 7;
  pr.title = "Add OAuth";
  pr.url = "https://gitlab.example.com/team/web/-/merge_requests/7";
  auto gitlab = pull_row(pr, "web", "s", std::nullopt, false);
  EXPECT_EQ(gitlab.number_label, "!7");
  // Both spellings are searchable, so typing "#7" also finds a merge request labelled "!7".
  EXPECT_NE(gitlab.search_text.find("#7 !7"), std::string::npos);
  EXPECT_EQ(gitlab.sort_values.size(), 6u);
  // Repository and number form one text, the number padded to eight digits so that text order is
  // number order: "00000009" sorts before "00000010", where "9" would sort after "10".
  EXPECT_EQ(gitlab.sort_values[2], SortValue(std::string("web 00000007")));
  EXPECT_EQ(gitlab.sort_values[4], SortValue(SortEmpty{}));  // no author
  pr.url = "https://github.com/team/web/pull/7";
  auto github = pull_row(pr, "web", "s", std::nullopt, true);
  EXPECT_EQ(github.number_label, "#7");
  // The last argument adds a workspace value at index 2, making seven instead of six, so a sort
  // column means something else depending on that flag.
  EXPECT_EQ(github.sort_values.size(), 7u);
  EXPECT_EQ(github.sort_values[2], SortValue(SortEmpty{}));  // no workspace known
  // A group whose space has no label is "Repository"; rows are newest first.
  api::PullRequestGroup g;
  g.space_id = "s-unknown";
  api::PullRequestSummary older = pr, newer = pr;
  older.updated_at = 1;
  newer.updated_at = 2;
  newer.number = 8;
  // Given oldest first, so finding number 8 in front below shows that the rows were sorted.
  g.pull_requests = {older, newer};
  auto rows = build_pull_rows({g}, {}, nullptr, false);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].number, 8u);
  EXPECT_EQ(rows[0].repository, "Repository");
}

TEST(ListingRows, PullFilterAndOrder) {
  // These rows carry a single sort value, so only column 0 can be sorted on here. None of them
  // counts as the user's own.
  std::vector<PullRow> rows(3);
  rows[0].search_text = "a";
  rows[0].mine = false;
  rows[0].sort_values = {SortValue(std::string("web 00000010"))};
  rows[1].search_text = "b";
  rows[1].sort_values = {SortValue(std::string("web 00000009"))};
  rows[2].search_text = "c";
  rows[2].has_agent = true;
  rows[2].author_key = "ana";
  rows[2].sort_values = {SortValue(std::string("api 00000001"))};
  // The result lists indexes into rows, and a default SortState leaves the given order alone.
  EXPECT_EQ(order_pull_rows(rows, PullFilter{}, SortState{}), (std::vector<std::size_t>{0, 1, 2}));
  // "api 00000001" < "web 00000009" < "web 00000010", hence 2, 1, 0.
  EXPECT_EQ(order_pull_rows(rows, PullFilter{}, SortState{0, SortDirection::Ascending}), (std::vector<std::size_t>{2, 1, 0}));
  EXPECT_EQ(order_pull_rows(rows, PullFilter{.with_agents = true}, SortState{}), (std::vector<std::size_t>{2}));
  // Mine counts only while some listed pull request is flagged; a stale author is set aside.
  auto eff = effective_pull_filter(PullFilter{.author = "bob", .mine = true}, {}, {"ana"}, false);
  EXPECT_FALSE(eff.mine);
  EXPECT_FALSE(eff.author);
  // With the flag true, mine stays in force, and as no row is the user's own, nothing is left.
  EXPECT_TRUE(order_pull_rows(rows, effective_pull_filter(PullFilter{.mine = true}, {}, {}, true), SortState{}).empty());
}

// A keystroke reads the pull list's texts end to end: the same rows, in the same order, as the rows' own texts give.
TEST(ListingRows, TheJoinedSearchTextsOrderAsTheRowsDo) {
  Feeds f;
  for (int g = 0; g < 3; ++g) {
    api::PullRequestGroup group;
    group.space_id = "s" + std::to_string(g);
    for (int n = 0; n < 6; ++n) {
      api::PullRequestSummary pr;
      // Numbers run 0–5, 10–15 and 20–25 over the three groups, so "#25" below picks out a single
      // row.
      pr.number = static_cast<std::uint32_t>(10 * g + n);
      pr.title = n % 2 ? "Fix Login form" : "Retry webhooks";
      pr.url = "https://github.com/team/r" + std::to_string(g) + "/pull/" + std::to_string(n);
      pr.branch = "topic-" + std::to_string(n);
      // Requests with the same n share a time across groups, so the list contains ties, and both
      // ways of reading must settle them alike.
      pr.updated_at = 100 - n;
      // Index 3 is odd and so has the "Fix Login form" title: each group has exactly one request
      // that matches "login" and also has an agent.
      if (n == 3) pr.conversation_id = "c" + std::to_string(g);
      group.pull_requests.push_back(pr);
    }
    f.pull_request_groups.push_back(group);
  }
  auto list = make_pull_list(f, false);
  // There is one end position for each row, in row order; the joined text can only be split
  // correctly while it and the rows stay in step.
  ASSERT_EQ(list->search_end.size(), list->rows.size());
  const PullFilter filters[] = {PullFilter{}, PullFilter{.query = "login"}, PullFilter{.query = "  FIX  form "},
                                PullFilter{.query = "#25"}, PullFilter{.query = "topic-0"}, PullFilter{.query = "nothing"},
                                PullFilter{.query = "login", .with_agents = true}};
  for (const auto& filter : filters)
    for (SortState sort : {SortState{}, SortState{1, SortDirection::Descending}}) {
      SCOPED_TRACE(filter.query);
      // The call with the joined text must agree with the one that reads each row's own
      // search_text, including for a filter that matches nothing.
      EXPECT_EQ(order_pull_rows(list->rows, filter, sort, list->search, list->search_end), order_pull_rows(list->rows, filter, sort));
    }
  // A fixed count, one for each of three groups, because the comparison above would also hold if
  // both ways wrongly returned nothing.
  EXPECT_EQ(order_pull_rows(list->rows, PullFilter{.query = "login", .with_agents = true}, SortState{}, list->search, list->search_end).size(), 3u);
}

TEST(ListingRows, SectionsOffsetsAndMoves) {
  using A = AgentState;
  // Each pair is depth and state. A new run starts when a top-level row's state differs from the
  // run before, giving {0, 1}, {2, 3} and {4}. The last Working row does not join the first run,
  // since runs follow the list's order.
  auto runs = group_runs({{0, A::Working}, {0, A::Working}, {0, A::Idle}, {1, A::Ended}, {0, A::Working}});
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].items.size(), 2u);
  EXPECT_EQ(runs[1].items, (std::vector<std::size_t>{2, 3}));  // the nested ended agent stays with its parent
  // A nested row with no top-level row ahead of it has no run to join and starts none.
  EXPECT_TRUE(group_runs({{1, A::Idle}}).empty());
  std::vector<AgentOrderItem> before = {{"a", {}, 0, A::Working}, {"b", {}, 0, A::Working}, {"c", {}, 0, A::Ended}};
  std::vector<AgentOrderItem> after = {{"b", {}, 0, A::Working}, {"a", {}, 0, A::Working}, {"c", {}, 0, A::Ended}};
  auto folded = [](A s) { return s == A::Ended; };
  auto old_offsets = row_offsets(before, folded);
  // The first row starts 36 down, and b follows at 77, so one row takes 41.
  EXPECT_EQ(old_offsets.at("a"), 36.f);
  EXPECT_EQ(old_offsets.at("b"), 77.f);
  EXPECT_FALSE(old_offsets.count("c"));  // folded rows have no offset
  auto moved = moved_rows(old_offsets, row_offsets(after, folded));
  // The shift is old offset minus new: a goes from 36 to 77, giving -41, and b from 77 to 36,
  // giving 41. Drawn at its new place plus the shift, a row begins where it used to be. The folded
  // c has no offset on either side and is left out.
  EXPECT_EQ(moved, (std::vector<std::pair<std::string, float>>{{"a", -41.f}, {"b", 41.f}}));
  // A difference of 0.4 is too small to count as a move.
  EXPECT_TRUE(moved_rows({{"a", 10.f}}, {{"a", 10.4f}}).empty());
}

TEST(ListingRows, WordingStatusAndPaths) {
  api::PullRequestGroup hub, lab;
  lab.forge = api::Forge::GitLab;
  // With no groups the wording falls back to pull requests, the same as for a group with the
  // default forge.
  EXPECT_EQ(pull_wording({}, false).plural, "Pull requests");
  EXPECT_EQ(pull_wording({lab}, false).has_label, "Has a merge request");
  EXPECT_EQ(pull_wording({hub, lab}, false).lower_plural, "pull & merge requests");
  // The second argument selects the review wording, which takes precedence over the forge's.
  EXPECT_EQ(pull_wording({lab}, true).plural, "Updates to review");
  hub.refreshed_at = 5;
  lab.refreshed_at = 3;
  EXPECT_EQ(oldest_refresh({hub, lab}), std::optional<std::int64_t>(3));
  lab.refreshed_at.reset();
  // One group that was never refreshed leaves the whole list without a time, rather than reporting
  // the 5 of the other.
  EXPECT_FALSE(oldest_refresh({hub, lab}));

  auto c = conv("c", "s", 0, AgentActivity::Idle);
  c.steps = {{"a", true}, {"b", true}, {"c", true}};
  // The checks below keep changing this one conversation. Idle and unseen ranks 2, and seeing it
  // moves it to 3. Unseen again, a Queued wait also gives 3, while any Other wait leaves it at 2.
  // Archived gives 4 although the Other wait is still set.
  EXPECT_EQ(status_rank(c), 2);
  c.seen = true;
  EXPECT_EQ(status_rank(c), 3);
  c.seen = false;
  c.waiting.emplace();
  c.waiting->kind = api::WaitingKind::Queued;
  EXPECT_EQ(status_rank(c), 3);
  c.waiting->kind = api::WaitingKind::Other;
  EXPECT_EQ(status_rank(c), 2);
  c.archived = true;
  EXPECT_EQ(status_rank(c), 4);

  EXPECT_EQ(relative_path("/src/web/a.ts", std::string("/src/web")), "a.ts");
  // "/src/web" is a textual prefix of "/src/webapp" too, so the match has to end at a separator.
  EXPECT_EQ(relative_path("/src/webapp/a.ts", std::string("/src/web")), "/src/webapp/a.ts");
  // The root itself stays whole, as cutting it would leave an empty path.
  EXPECT_EQ(relative_path("/src/web", std::string("/src/web")), "/src/web");
  EXPECT_EQ(relative_path("x", std::nullopt), "x");
}

TEST(ListingRows, DocumentsOfAFolderIncludeSubFolders) {
  auto doc = [](std::string id, std::optional<std::string> parent, api::DocumentKind kind, std::int64_t at) {
    api::DocumentEntry d;
    d.id = std::move(id);
    d.parent_id = std::move(parent);
    d.kind = kind;
    d.updated_at = at;
    return d;
  };
  using K = api::DocumentKind;
  // The tree is f holding sub and a, sub holding b, and top outside any folder. The times set the
  // expected order: b 3, top 2, a 1.
  std::vector<api::DocumentEntry> docs = {doc("f", std::nullopt, K::Folder, 0), doc("sub", "f", K::Folder, 0),
                                          doc("a", "f", K::Document, 1), doc("b", "sub", K::Document, 3),
                                          doc("top", std::nullopt, K::Document, 2)};
  auto names = [](const std::vector<const api::DocumentEntry*>& v) {
    std::vector<std::string> out;
    // The list holds pointers into docs, so docs must outlive it; the ids are copied out here.
    for (const auto* d : v) out.push_back(d->id);
    return out;
  };
  // No folder means documents of all levels, newest first, with the folders themselves left out.
  EXPECT_EQ(names(listed_documents(docs, std::nullopt)), (std::vector<std::string>{"b", "top", "a"}));
  EXPECT_EQ(names(listed_documents(docs, std::string("f"))), (std::vector<std::string>{"b", "a"}));
  // An unknown folder gives an empty list and does not fall back to showing everything.
  EXPECT_TRUE(listed_documents(docs, std::string("missing")).empty());
}

}  // namespace
