/*
 * Checks how issues and agents become the cards of the six board columns, and what follows from
 * that layout. place_agent and place_issue choose a column for one record, columns builds the
 * whole board from them, and keyboard moves, drops, lanes and motion all read its result. Cards
 * hold indexes into the issue and agent lists, so later calls must get the same lists the columns
 * were built from. derive_board does the whole derivation for a set of records and compares it
 * with the model before.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "state/board/agent_board.h"
#include "state/board/board_model.h"

using namespace agent_board;
using B = AgentBucket;
using api::IssueStatus;

namespace {

// Priority, position and the archive and completion times keep their defaults; tests that need
// them set them afterwards. A conversation link is what ties an agent to the issue's card.
api::IssueEntry issue(std::string id, IssueStatus status, std::vector<std::string> conversations = {}) {
  api::IssueEntry i;
  i.id = std::move(id);
  i.status = status;
  for (auto& c : conversations) i.links.push_back(api::IssueConversationLink{std::move(c)});
  return i;
}

BoardAgent agent(std::string id, B bucket, bool pr = false, std::string space = "s1") {
  // The id is used twice, so it is copied, while the space can be moved.
  return {id, std::move(space), id, std::nullopt, pr, bucket};
}

// The issue and the agents are indexes into the lists passed along with the columns, not ids.
BoardCard card(std::string id, std::optional<std::size_t> issue = std::nullopt, std::vector<std::size_t> agents = {}) {
  BoardCard c;
  c.id = std::move(id);
  c.issue = issue;
  c.agents = std::move(agents);
  return c;
}

std::vector<std::string> ids(const std::vector<BoardCard>& cards) {
  std::vector<std::string> out;
  for (const auto& c : cards) out.push_back(c.id);
  return out;
}

}  // namespace

TEST(AgentBoard, Placement) {
  struct Case {
    B bucket;
    bool pr;
    std::optional<Placement> place;
  } agents[] = {{B::NeedsYou, false, Placement{false, NeedsYou}}, {B::Working, true, Placement{false, Working}},
                {B::Idle, true, Placement{false, InReview}},      {B::Idle, false, Placement{true, Working}},
                {B::Inactive, true, Placement{false, InReview}},  {B::Inactive, false, std::nullopt}};
  // The flag in a placement sends the card to the idle list of its column. An agent that works or
  // needs the user goes by that, even with a pull request. Otherwise a pull request puts it in
  // review; without one an idle agent goes to the idle list of Working, and an inactive one is not
  // shown.
  for (const Case& c : agents) EXPECT_EQ(place_agent(c.bucket, c.pr), c.place) << int(c.bucket) << c.pr;

  EXPECT_EQ(place_issue(IssueStatus::Todo, {{false, B::NeedsYou}}), (Placement{false, NeedsYou}));
  EXPECT_EQ(place_issue(IssueStatus::InProgress, {{false, B::Idle}}), (Placement{true, Working}));
  // With several agents the busier one decides, and the idle one no longer sends the card to the
  // idle list.
  EXPECT_EQ(place_issue(IssueStatus::InProgress, {{false, B::Idle}, {false, B::Working}}), (Placement{false, Working}));
  EXPECT_EQ(place_issue(IssueStatus::InReview, {}), (Placement{false, InReview}));
  // An inactive agent has no say, so the status decides.
  EXPECT_EQ(place_issue(IssueStatus::Backlog, {{false, B::Inactive}}), (Placement{false, Backlog}));
  // Done wins even over an agent that needs the user.
  EXPECT_EQ(place_issue(IssueStatus::Done, {{false, B::NeedsYou}}), (Placement{false, Done}));
  EXPECT_FALSE(place_issue(IssueStatus::Canceled, {}));
}

TEST(AgentBoard, ColumnsFromIssuesAndAgents) {
  std::vector<BoardAgent> agents{agent("c1", B::NeedsYou), agent("c2", B::Idle), agent("c3", B::Inactive), agent("c4", B::Inactive, true)};
  std::vector<api::IssueEntry> issues{issue("i1", IssueStatus::Todo, {"c1"}), issue("i2", IssueStatus::Canceled, {"c2"}),
                                      issue("i3", IssueStatus::InReview)};
  issues.push_back(issue("i4", IssueStatus::Todo));
  // An archived issue gets no card, whatever its status.
  issues.back().archived_at = 5;
  auto cols = columns(issues, agents);
  ASSERT_EQ(cols.size(), 6u);
  EXPECT_EQ(ids(cols[NeedsYou].cards), (std::vector<std::string>{"issue:i1"}));
  EXPECT_TRUE(cols[NeedsYou].cards[0].follows_agent);
  // The canceled issue's agent stands on its own; the inactive one without a pull request does not.
  EXPECT_EQ(ids(cols[Working].idle), (std::vector<std::string>{"c2"}));
  // Cards with agents first, in agent order; a card without agents after them.
  EXPECT_EQ(ids(cols[InReview].cards), (std::vector<std::string>{"c4", "issue:i3"}));
  EXPECT_TRUE(cols[Todo].cards.empty());  // archived

  std::vector<api::IssueEntry> done;
  for (int i = 0; i < 35; ++i) {
    done.push_back(issue("d" + std::to_string(i), IssueStatus::Done));
    done.back().completed_at = i;
  }
  auto many = columns(done, {});
  // Done shows the 30 issues finished last, d34 down to d5, and counts the other five as hidden.
  EXPECT_EQ(many[Done].cards.size(), 30u);
  EXPECT_EQ(many[Done].hidden, 5u);
  EXPECT_EQ(many[Done].cards.front().id, "issue:d34");  // the latest first
}

TEST(AgentBoard, ColumnsOrderManyCardsByPriorityThenPositionKeepingTies) {
  // Priorities interleaved, positions out of order within a priority, and equal positions.
  std::vector<api::IssueEntry> issues;
  std::uint32_t seed = 7;
  // The unsigned product wraps, which is well defined, and the same numbers come up on each run.
  // The low bits of such a generator repeat quickly, so the upper ones are taken.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) % 1000; };
  for (int i = 0; i < 400; ++i) {
    issues.push_back(issue("i" + std::to_string(i), i % 3 ? IssueStatus::Backlog : IssueStatus::Todo));
    issues.back().priority = static_cast<api::IssuePriority>(next() % 5);
    // The first 200 issues share 50 positions, which makes ties common; the others spread over
    // 1000.
    issues.back().position = static_cast<double>(next() % (i < 200 ? 50 : 1000));
  }
  const auto cols = columns(issues, {});
  // The order is spelled out here instead of taken from the enum values, so the check does not
  // depend on how those are numbered. No priority comes last.
  auto rank = [](api::IssuePriority p) {
    switch (p) {
      case api::IssuePriority::Urgent: return 0;
      case api::IssuePriority::High: return 1;
      case api::IssuePriority::Medium: return 2;
      case api::IssuePriority::Low: return 3;
      case api::IssuePriority::None: break;
    }
    return 4;
  };
  for (std::size_t column : {std::size_t{Backlog}, std::size_t{Todo}}) {
    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i < issues.size(); ++i)
      if ((issues[i].status == IssueStatus::Todo) == (column == Todo)) expected.push_back(i);
    // A stable sort leaves issues of equal priority and position in their input order, which the
    // columns must do as well.
    std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) {
      if (rank(issues[a].priority) != rank(issues[b].priority)) return rank(issues[a].priority) < rank(issues[b].priority);
      return issues[a].position < issues[b].position;
    });
    std::vector<std::string> want;
    for (std::size_t i : expected) want.push_back("issue:" + issues[i].id);
    EXPECT_EQ(ids(cols[column].cards), want) << column_key(column);
  }
}

TEST(AgentBoard, KeyboardMoves) {
  std::vector<BoardColumn> cols(6);
  cols[Todo].cards = {card("a"), card("b"), card("c")};
  cols[Working].cards = {card("w")};
  EXPECT_EQ(next_card(cols, std::nullopt, Direction::Down), "a");
  // A selected card that has left the board counts as no selection, so the move starts at the
  // first card.
  EXPECT_EQ(next_card(cols, std::string("gone"), Direction::Down), "a");
  // At the end of a column the selection stays and does not wrap round.
  EXPECT_EQ(next_card(cols, std::string("c"), Direction::Down), "c");
  EXPECT_EQ(next_card(cols, std::string("b"), Direction::Up), "a");
  EXPECT_EQ(next_card(cols, std::string("c"), Direction::Right), "w");  // the shorter column's last card
  EXPECT_EQ(next_card(cols, std::string("w"), Direction::Right), "w");
  // An empty board has nothing to select.
  EXPECT_FALSE(next_card(std::vector<BoardColumn>(6), std::nullopt, Direction::Up));
}

TEST(AgentBoard, DropsAndPriorities) {
  std::vector<BoardAgent> agents{agent("c1", B::Working)};
  std::vector<api::IssueEntry> issues{issue("i1", IssueStatus::Todo), issue("i2", IssueStatus::Todo, {"c1"})};
  auto cols = columns(issues, agents);
  EXPECT_EQ(drop_action(cols, issues, agents, "issue:i1", Todo).kind, DropAction::Kind::Reorder);
  // A card gets into Needs you only through its agent, so it cannot be dropped there.
  EXPECT_EQ(drop_action(cols, issues, agents, "issue:i1", NeedsYou).kind, DropAction::Kind::NotAllowed);
  EXPECT_EQ(drop_action(cols, issues, agents, "issue:i1", Done), (DropAction{DropAction::Kind::SetStatus, IssueStatus::Done, true}));
  // Working is not set as a status by a drop; it is reached by starting an agent.
  EXPECT_EQ(drop_action(cols, issues, agents, "issue:i1", Working).kind, DropAction::Kind::StartAgent);
  EXPECT_EQ(drop_action(cols, issues, agents, "issue:i2", Backlog).kind, DropAction::Kind::NotAllowed);  // follows its agent
  using P = api::IssuePriority;
  // The card's own priority comes first, then those of the cards above and below. A priority that
  // fits between them is kept. Low under Urgent and over High rises only to High, and Urgent under
  // High with nothing below falls to High.
  EXPECT_EQ(priority_between(P::High, P::Urgent, P::High), P::High);
  EXPECT_EQ(priority_between(P::Low, P::Urgent, P::High), P::High);
  EXPECT_EQ(priority_between(P::Urgent, P::High, std::nullopt), P::High);
}

TEST(AgentBoard, FlashesAfterTheFirstRebuild) {
  // With no earlier states each agent would look new, so nothing is reported.
  EXPECT_TRUE(state_changes({}, {{"a", B::NeedsYou}}).empty());
  auto changes = state_changes({{"a", B::Working}, {"b", B::Idle}}, {{"a", B::NeedsYou}, {"b", B::Idle}, {"n", B::Idle}, {"x", B::Inactive}});
  // "a" changed its bucket and "n" is new. "b" stayed the same, and "x" is new but inactive, so
  // neither is reported.
  EXPECT_EQ(changes, (std::vector<std::pair<std::string, int>>{{"a", 1}, {"n", 0}}));
  std::vector<BoardAgent> agents{agent("a", B::NeedsYou)};
  std::vector<BoardColumn> cols(6);
  cols[NeedsYou].cards = {card("issue:1", 0, {0})};
  cols[Todo].cards = {card("issue:2", 1)};
  // Without earlier columns there is no move to show, and the agent changes are held back too.
  EXPECT_TRUE(motion_keys(std::nullopt, cols, changes, agents).empty());
  CardColumns before{{"issue:1", NeedsYou}, {"issue:2", Backlog}};
  EXPECT_EQ(motion_keys(before, cols, changes, agents), (std::vector<std::pair<std::string, int>>{{"issue:2", 0}, {"issue:1", 1}}));
  // Compared with the columns themselves: a card come in before one that stays is looked up, the
  // one that stays matched in step.
  std::vector<BoardColumn> was(6), now(6);
  was[Backlog].cards = {card("issue:2", 1)};
  was[Todo].cards = {card("issue:3", 2)};
  now[Todo].cards = {card("issue:2", 1), card("issue:3", 2)};
  EXPECT_EQ(motion_keys(std::nullopt, now, {}, agents, &was), (std::vector<std::pair<std::string, int>>{{"issue:2", 0}}));
  // The earlier board can be given as a map of cards or as the columns themselves, and both must
  // lead to the same keys.
  EXPECT_EQ(motion_keys(std::nullopt, cols, changes, agents, &was), motion_keys(card_columns(was), cols, changes, agents));
}

namespace {

// The defaults describe a live, working agent, so each case below changes only what it is about.
api::ConversationSummary conversation(std::string id, std::string space, api::AgentActivity activity = api::AgentActivity::Working) {
  api::ConversationSummary c;
  c.id = std::move(id);
  c.space_id = std::move(space);
  c.activity = activity;
  c.terminal_open = true;
  c.seat = "claude";
  return c;
}

}  // namespace

TEST(AgentBoard, AgentEntriesTakeBucketsPullRequestsAndCreators) {
  api::SpaceSummary web;
  web.id = "s-web";
  web.git.emplace();
  // The pull request is left empty, since its presence alone counts.
  web.git->pull_request.emplace();
  api::TabSummary made;  // a tab an agent opened
  made.id = "t-2";
  made.created_by.emplace();
  made.created_by->conversation_id = "c-lead";
  web.tabs = {made};
  api::SpaceSummary api_space;  // the root; "s-web" is one of its worktrees
  api_space.id = "s-api";
  // The list takes a copy of web, so its tabs and pull request have to be filled in before this.
  api_space.children = {web};

  auto lead = conversation("c-lead", "s-api");
  auto helper = conversation("c-help", "s-api");
  // The conversation belongs to the root, but its tab is found in the worktree, so the search for
  // a creator must go through the children too.
  helper.tab = api::ConversationTab{"t-2", 2, "", api::LabelSource::Agent, 0};
  auto closed = conversation("c-closed", "s-api");
  closed.terminal_open = false;
  auto archived = conversation("c-archived", "s-api");
  archived.archived = true;
  auto reviewed = conversation("c-pr", "s-api", api::AgentActivity::Idle);
  // This pull request belongs to the conversation itself; its space has none.
  reviewed.pull_requests.emplace_back();
  api::ShellAgent shell;
  shell.space_id = "s-web";
  shell.tab_id = "t-9";
  shell.pane_id = "p-1";
  shell.activity = api::AgentActivity::Blocked;

  auto entries = agent_entries({lead, helper, closed, archived, reviewed}, {shell}, {api_space});
  // Conversations come first in the order given, then the shell agents, so the shell is at 5.
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[1].item.creator, "c-lead");  // through the tab its creator opened
  EXPECT_FALSE(entries[0].item.creator);
  EXPECT_EQ(entries[2].agent.bucket, B::Inactive);  // terminal closed, even while working
  EXPECT_EQ(entries[3].agent.bucket, B::Inactive);  // archived
  EXPECT_TRUE(entries[4].agent.has_pull_request);
  EXPECT_FALSE(entries[0].agent.has_pull_request);
  const AgentEntry& sh = entries[5];
  // A shell agent has no conversation to take an id from, so its pane gives one.
  EXPECT_EQ(sh.agent.id, "p-1");
  EXPECT_EQ(sh.agent.bucket, B::NeedsYou);
  EXPECT_TRUE(sh.agent.has_pull_request);  // its worktree has a pull request
  EXPECT_FALSE(sh.agent.conversation_id);
  EXPECT_FALSE(sh.agent.seat);
  EXPECT_EQ(sh.item.time, 0);
}

TEST(AgentBoard, LeastBusySeatOfTheDefaultTool) {
  api::AgentOptionsCatalog catalog;
  catalog.default_tool = "claude";
  for (auto [tool, seat] : {std::pair{"claude", "claude:work"}, {"codex", "codex"}, {"claude", "claude:home"}}) {
    api::SeatAccount a;
    a.tool = tool;
    a.seat = seat;
    catalog.seats.push_back(a);
  }
  BoardAgent busy = agent("a", B::Working);
  busy.seat = "claude:work";
  BoardAgent ended = agent("b", B::Inactive);
  ended.seat = "claude:home";  // not live: does not count
  // The work seat has one live agent and the home seat none, as the inactive one is not counted.
  // The seat of the other tool is not considered, although it is free as well.
  EXPECT_EQ(least_busy_seat(catalog, {busy, ended}), "claude:home");
  EXPECT_EQ(least_busy_seat(catalog, {}), "claude:work");  // ties: the first
  EXPECT_FALSE(least_busy_seat(std::nullopt, {}));
  catalog.default_tool = "gemini";
  // No seat belongs to this default tool, and the seats of other tools do not step in.
  EXPECT_FALSE(least_busy_seat(catalog, {}));
}

TEST(AgentBoard, DropPlans) {
  using P = api::IssuePriority;
  using K = DropPlan::Kind;
  std::vector<api::IssueEntry> issues{issue("t1", IssueStatus::Todo), issue("t2", IssueStatus::Todo), issue("t3", IssueStatus::Todo),
                                      issue("r1", IssueStatus::InReview), issue("r2", IssueStatus::InReview),
                                      issue("d1", IssueStatus::Done), issue("f1", IssueStatus::Todo, {"c1"})};
  issues[0].priority = P::Urgent;
  issues[1].priority = P::Urgent;
  issues[2].priority = P::Low;
  for (std::size_t i = 0; i < issues.size(); ++i) issues[i].position = static_cast<double>(i);
  std::vector<BoardAgent> agents{agent("c1", B::Working)};
  auto cols = columns(issues, agents);
  // The slots used below count from this order, so the test stops here if it is not met.
  ASSERT_EQ(ids(cols[Todo].cards), (std::vector<std::string>{"issue:t1", "issue:t2", "issue:t3"}));
  const LaneKey all;
  // A place is a lane and a slot among the cards as they are drawn; the default lane key is used
  // for the board without lanes.
  auto at = [&](std::size_t i) { return std::optional(std::make_pair(all, i)); };

  struct Case {
    const char* what;
    std::string card;
    std::size_t column;
    std::optional<std::pair<LaneKey, std::size_t>> place;
    // A plan holds its kind, the issue, the issue it goes before, a new status and a new priority.
    // An empty field means appended or unchanged, and a default plan means the drop does nothing.
    DropPlan plan;
  } cases[] = {
      {"no place: appended", "issue:t1", InReview, std::nullopt, {K::Save, "t1", std::nullopt, IssueStatus::InReview, std::nullopt}},
      {"into review before r2", "issue:t1", InReview, at(1), {K::Save, "t1", "r2", IssueStatus::InReview, std::nullopt}},
      {"backlog", "issue:r1", Backlog, std::nullopt, {K::Save, "r1", std::nullopt, IssueStatus::Backlog, std::nullopt}},
      // The slot of the card right below it: it stays before that card.
      {"own place", "issue:t1", Todo, at(1), {K::Save, "t1", "t2", std::nullopt, std::nullopt}},
      {"low between urgents", "issue:t3", Todo, at(1), {K::Save, "t3", "t2", std::nullopt, P::Urgent}},
      {"reorder in review", "issue:r2", InReview, at(0), {K::Save, "r2", "r1", std::nullopt, std::nullopt}},
      {"needs you", "issue:t1", NeedsYou, std::nullopt, {}},
      {"follows its agent", "issue:f1", Backlog, std::nullopt, {}},
      {"an agent card", "c1", Backlog, std::nullopt, {}},
      {"done asks", "issue:t1", Done, at(0), {K::AskDone, "t1", std::nullopt, std::nullopt, std::nullopt}},
      {"done on done", "issue:d1", Done, std::nullopt, {K::Save, "d1", std::nullopt, std::nullopt, std::nullopt}},
      {"working starts", "issue:t2", Working, std::nullopt, {K::StartAgent, "t2", std::nullopt, std::nullopt, std::nullopt}},
  };
  // Low t3 dropped at slot 1 lands between t1 and t2, both Urgent. It has to become Urgent, or
  // sorting by priority would put it back below them. Dropping on Done asks first and ignores the
  // slot, but a card already there is just saved without a new status. In review, r2 at slot 0
  // goes before r1 and keeps its priority.
  for (const Case& c : cases) EXPECT_EQ(plan_drop(cols, issues, agents, c.card, c.column, c.place), c.plan) << c.what;
}

TEST(AgentBoard, LanesInOrderOfFirstCardsWithNoSpaceLast) {
  std::vector<BoardAgent> agents{agent("c1", B::NeedsYou, false, "s-b"), agent("c2", B::Working, false, "s-a"),
                                 agent("c3", B::Working, false, "s-b")};
  std::vector<api::IssueEntry> issues{issue("i1", IssueStatus::Backlog), issue("i2", IssueStatus::Todo)};
  // The branch link is what gives this issue a space; i1 has no link and falls in the lane without
  // one.
  issues[1].links.push_back(api::IssueBranchLink{"s-c", "fix"});
  auto lanes = lane_keys(columns(issues, agents), issues, agents);
  std::vector<std::string> texts;
  for (const auto& l : lanes) texts.push_back(l.text());
  EXPECT_EQ(texts, (std::vector<std::string>{"s-c", "s-b", "s-a", "none"}));
}

TEST(AgentBoard, RunningTexts) {
  EXPECT_EQ(running_text(3, std::nullopt), (RunningText{"3 running", std::nullopt, false}));
  // A limit of 0 is treated like no limit.
  EXPECT_EQ(running_text(3, 0u).text, "3 running");
  EXPECT_EQ(running_text(1, 4u), (RunningText{"1 of 4 agents running", "1 live agent of the 4 this host allows at once", false}));
  // Four of five sets the warning flag and lengthens the hint, while one of four does not.
  EXPECT_EQ(running_text(4, 5u),
            (RunningText{"4 of 5 agents running", "4 live agents of the 5 this host allows at once: close to the limit", true}));
}

TEST(AgentBoard, DoneMessages) {
  api::IssueEntry i = issue("i1", IssueStatus::Todo);
  i.identifier = "DEMO-7";
  EXPECT_EQ(done_title(i), "Finish DEMO-7?");
  EXPECT_EQ(done_message(i, false), "Was its work merged, or is it closed without it?");
  i.links.push_back(api::IssuePrLink{"s1", 12, "https://github.com/acme/web/pull/12"});
  i.links.push_back(api::IssuePrLink{"s1", 13, "https://gitlab.com/acme/web/-/merge_requests/13"});
  // Only the first linked request is named, though two are linked.
  EXPECT_EQ(done_message(i, false), "Its pull request #12 should be merged or closed on the forge first.");
  EXPECT_EQ(done_message(i, true), "Its update to review #12 should be merged or closed on the forge first.");
  // With the first link gone the message turns to the second, whose address makes it a merge
  // request with its own number sign.
  i.links.erase(i.links.begin());
  EXPECT_EQ(done_message(i, false), "Its merge request !13 should be merged or closed on the forge first.");
}

// A model made again tells which columns keep their cards in place, so the board keeps their drawn
// heights: a change of one agent moves its cards only; records equal to those shown make nothing.
TEST(BoardModel, ARemadeModelTellsWhichColumnsKeptTheirCards) {
  BoardRecords r;
  api::SpaceSummary space;
  space.id = "s1";
  r.spaces = {space};
  for (const char* id : {"c1", "c2"}) {
    api::ConversationSummary c;
    c.id = id;
    c.space_id = "s1";
    c.terminal_open = true;
    c.activity = api::AgentActivity::Working;
    r.conversations.push_back(c);
  }
  r.issues = std::vector<api::IssueEntry>{issue("i1", IssueStatus::Backlog), issue("i2", IssueStatus::Backlog), issue("i3", IssueStatus::Todo)};
  (*r.issues)[1].position = 1;
  (*r.issues)[2].links.push_back(api::IssueSpaceLink{"s1"});
  BoardInput in;
  // The records are copied here, so later changes to r or its copies do not reach those the first
  // model was made from.
  in.records = std::make_shared<const BoardRecords>(r);
  BoardResult first = derive_board(in);
  ASSERT_TRUE(first.model);
  EXPECT_TRUE(first.same_column.empty());  // nothing to compare with

  auto again = [&](const BoardRecords& next) {
    BoardInput i;
    i.records = std::make_shared<const BoardRecords>(next);
    // The earlier records and the model made from them go in together, since one tells what
    // changed and the other what was shown.
    i.previous_records = in.records;
    i.previous = first.model;
    return derive_board(i);
  };
  // The records are a new object with equal contents, so the match must come from comparing
  // values, not pointers.
  EXPECT_TRUE(again(r).unchanged);

  BoardRecords blocked = r;
  blocked.conversations[1].activity = api::AgentActivity::Blocked;  // c2 leaves Working for Needs you
  BoardResult moved = again(blocked);
  // The entries follow the column order. c2 leaves Working and enters Needs you, so those two in
  // the middle differ and the other four are kept.
  EXPECT_EQ(moved.same_column, (std::vector<bool>{true, true, false, false, true, true}));
  ASSERT_EQ(moved.same_lane_column.size(), 2u);  // s1, then "No space"
  EXPECT_EQ(moved.same_lane_column[0], (std::vector<bool>{true, true, false, false, true, true}));
  // The lane without a space holds only issues that no agent touches, so all six of its columns
  // are kept.
  EXPECT_EQ(moved.same_lane_column[1], (std::vector<bool>(6, true)));

  BoardRecords reordered = r;
  (*reordered.issues)[0].position = 2;  // i1 goes below i2
  // Both cards are still in Backlog, but their order changed, and that alone means the column is
  // not kept.
  EXPECT_EQ(again(reordered).same_column, (std::vector<bool>{false, true, true, true, true, true}));
}

TEST(BoardModel, CardsOfTheMainListsAreFoundByIdWithTheirPlaces) {
  BoardRecords r;
  api::SpaceSummary space;
  space.id = "s1";
  r.spaces = {space};
  api::ConversationSummary idle;
  idle.id = "c-idle";
  idle.space_id = "s1";
  idle.terminal_open = true;
  r.conversations = {idle};
  r.issues.emplace();
  for (int i = 0; i < 40; ++i) {
    r.issues->push_back(issue("d" + std::to_string(i), IssueStatus::Done));
    r.issues->back().completed_at = i;
  }
  r.issues->push_back(issue("t0", IssueStatus::Todo));
  r.issues->push_back(issue("t1", IssueStatus::Todo));
  // The negative position puts t1 above t0, although it was added later.
  r.issues->back().position = -1;
  BoardInput in;
  in.records = std::make_shared<const BoardRecords>(r);
  const auto model = derive_board(in).model;
  ASSERT_TRUE(model);
  using Place = std::optional<std::pair<std::size_t, std::size_t>>;
  struct Case {
    const char* id;
    Place place;
  } cases[] = {{"issue:t1", std::pair<std::size_t, std::size_t>{Todo, 0}}, {"issue:t0", std::pair<std::size_t, std::size_t>{Todo, 1}},
               {"issue:d39", std::pair<std::size_t, std::size_t>{Done, 0}}, {"issue:d10", std::pair<std::size_t, std::size_t>{Done, 29}},
               {"issue:d9", std::nullopt},  // hidden past the first 30
               {"c-idle", std::nullopt},    // an idle card, not in a main list
               {"issue:nope", std::nullopt}, {"", std::nullopt}};
  // A place is a column and an index in its main list. The 40 finished issues run from d39 at
  // index 0 to d10 at 29, so d9 is the first without a place. Idle cards, unknown ids and the
  // empty id give none either.
  for (const Case& c : cases) EXPECT_EQ(model->card_place(c.id), c.place) << c.id;
}
