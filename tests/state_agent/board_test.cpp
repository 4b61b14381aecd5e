/*
 * Checks the rules that turn issues and agents into a board of six columns, on small hand-built
 * inputs without a window or a hub. An issue names its agents by conversation id, while a card
 * refers to its agents by index into the vector passed beside the columns. Single placements come
 * first, then whole columns built from them, then the moves, drops and flashes worked out on
 * columns.
 */
#include <gtest/gtest.h>

#include "state/agent_board.h"

using namespace agent_board;
using B = AgentBucket;
using api::IssueStatus;

namespace {

api::IssueEntry issue(std::string id, IssueStatus status, std::vector<std::string> conversations = {}) {
  api::IssueEntry i;
  i.id = std::move(id);
  i.status = status;
  for (auto& c : conversations) i.links.push_back(api::IssueConversationLink{std::move(c)});
  return i;
}

// The id fills two fields, so it is copied: moving it into the first would leave the third with a
// moved-from string.
BoardAgent agent(std::string id, B bucket, bool pr = false, std::string space = "s1") {
  return {id, std::move(space), id, std::nullopt, pr, bucket};
}

BoardCard card(std::string id, std::optional<std::size_t> issue = std::nullopt, std::vector<std::size_t> agents = {}) {
  BoardCard c;
  c.id = std::move(id);
  c.issue = issue;
  c.agents = std::move(agents);
  return c;
}

// Comparing id lists checks which cards are present and their order at once.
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
    // No value means the agent gets no card of its own. A true first field means the column's idle
    // list, where the next test finds "c2".
    std::optional<Placement> place;
  } agents[] = {{B::NeedsYou, false, Placement{false, NeedsYou}}, {B::Working, true, Placement{false, Working}},
                {B::Idle, true, Placement{false, InReview}},      {B::Idle, false, Placement{true, Working}},
                {B::Inactive, true, Placement{false, InReview}},  {B::Inactive, false, std::nullopt}};
  for (const Case& c : agents) EXPECT_EQ(place_agent(c.bucket, c.pr), c.place) << int(c.bucket) << c.pr;

  EXPECT_EQ(place_issue(IssueStatus::Todo, {{false, B::NeedsYou}}), (Placement{false, NeedsYou}));
  EXPECT_EQ(place_issue(IssueStatus::InProgress, {{false, B::Idle}}), (Placement{true, Working}));
  EXPECT_EQ(place_issue(IssueStatus::InProgress, {{false, B::Idle}, {false, B::Working}}), (Placement{false, Working}));
  EXPECT_EQ(place_issue(IssueStatus::InReview, {}), (Placement{false, InReview}));
  EXPECT_EQ(place_issue(IssueStatus::Backlog, {{false, B::Inactive}}), (Placement{false, Backlog}));
  EXPECT_EQ(place_issue(IssueStatus::Done, {{false, B::NeedsYou}}), (Placement{false, Done}));
  EXPECT_FALSE(place_issue(IssueStatus::Canceled, {}));
}

TEST(AgentBoard, ColumnsFromIssuesAndAgents) {
  std::vector<BoardAgent> agents{agent("c1", B::NeedsYou), agent("c2", B::Idle), agent("c3", B::Inactive), agent("c4", B::Inactive, true)};
  std::vector<api::IssueEntry> issues{issue("i1", IssueStatus::Todo, {"c1"}), issue("i2", IssueStatus::Canceled, {"c2"}),
                                      issue("i3", IssueStatus::InReview)};
  issues.push_back(issue("i4", IssueStatus::Todo));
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
  // Completion times run from 0 to 34. Latest first, the 30 cards kept are d34 down to d5, and the
  // other 5 are only counted as hidden.
  for (int i = 0; i < 35; ++i) {
    done.push_back(issue("d" + std::to_string(i), IssueStatus::Done));
    done.back().completed_at = i;
  }
  auto many = columns(done, {});
  EXPECT_EQ(many[Done].cards.size(), 30u);
  EXPECT_EQ(many[Done].hidden, 5u);
  EXPECT_EQ(many[Done].cards.front().id, "issue:d34");  // the latest first
}

TEST(AgentBoard, KeyboardMoves) {
  std::vector<BoardColumn> cols(6);
  cols[Todo].cards = {card("a"), card("b"), card("c")};
  cols[Working].cards = {card("w")};
  // With no selection, or with an id that is no longer on the board, a move lands on the first
  // card.
  EXPECT_EQ(next_card(cols, std::nullopt, Direction::Down), "a");
  EXPECT_EQ(next_card(cols, std::string("gone"), Direction::Down), "a");
  EXPECT_EQ(next_card(cols, std::string("c"), Direction::Down), "c");
  EXPECT_EQ(next_card(cols, std::string("b"), Direction::Up), "a");
  // "c" is at index 2 but Working has one card, so the index is cut to 0.
  EXPECT_EQ(next_card(cols, std::string("c"), Direction::Right), "w");  // the shorter column's last card
  // No column further right has a card, so the selection stays where it is.
  EXPECT_EQ(next_card(cols, std::string("w"), Direction::Right), "w");
  EXPECT_FALSE(next_card(std::vector<BoardColumn>(6), std::nullopt, Direction::Up));
}

TEST(AgentBoard, DropsAndPriorities) {
  std::vector<BoardAgent> agents{agent("c1", B::Working)};
  std::vector<api::IssueEntry> issues{issue("i1", IssueStatus::Todo), issue("i2", IssueStatus::Todo, {"c1"})};
  auto cols = columns(issues, agents);
  // A drop on the card's own column changes only its order, so no status is set.
  EXPECT_EQ(drop_action(cols, issues, agents, "issue:i1", Todo).kind, DropAction::Kind::Reorder);
  EXPECT_EQ(drop_action(cols, issues, agents, "issue:i1", NeedsYou).kind, DropAction::Kind::NotAllowed);
  EXPECT_EQ(drop_action(cols, issues, agents, "issue:i1", Done), (DropAction{DropAction::Kind::SetStatus, IssueStatus::Done, true}));
  EXPECT_EQ(drop_action(cols, issues, agents, "issue:i1", Working).kind, DropAction::Kind::StartAgent);
  EXPECT_EQ(drop_action(cols, issues, agents, "issue:i2", Backlog).kind, DropAction::Kind::NotAllowed);  // follows its agent
  using P = api::IssuePriority;
  // A priority that fits between its neighbours is kept, as High between Urgent and High.
  // Otherwise it takes a neighbour's: Low there becomes High, and so does Urgent placed after High
  // with nothing beyond.
  EXPECT_EQ(priority_between(P::High, P::Urgent, P::High), P::High);
  EXPECT_EQ(priority_between(P::Low, P::Urgent, P::High), P::High);
  EXPECT_EQ(priority_between(P::Urgent, P::High, std::nullopt), P::High);
}

TEST(AgentBoard, FlashesAfterTheFirstRebuild) {
  // An empty earlier state reports nothing, so the first build does not flash every agent.
  EXPECT_TRUE(state_changes({}, {{"a", B::NeedsYou}}).empty());
  // "a" changed bucket and "n" is new, so both are reported. "b" is unchanged, and "x" is new but
  // inactive, so neither is.
  auto changes = state_changes({{"a", B::Working}, {"b", B::Idle}}, {{"a", B::NeedsYou}, {"b", B::Idle}, {"n", B::Idle}, {"x", B::Inactive}});
  EXPECT_EQ(changes, (std::vector<std::pair<std::string, int>>{{"a", 1}, {"n", 0}}));
  std::vector<BoardAgent> agents{agent("a", B::NeedsYou)};
  std::vector<BoardColumn> cols(6);
  cols[NeedsYou].cards = {card("issue:1", 0, {0})};
  cols[Todo].cards = {card("issue:2", 1)};
  EXPECT_TRUE(motion_keys(std::nullopt, cols, changes, agents).empty());
  std::map<std::string, std::size_t> before{{"issue:1", NeedsYou}, {"issue:2", Backlog}};
  EXPECT_EQ(motion_keys(before, cols, changes, agents), (std::vector<std::pair<std::string, int>>{{"issue:2", 0}, {"issue:1", 1}}));
}
