// What a view of the issues list lists and how: conditions, search, ordering, groups with their
// nested sub-issues and empty groups, drop positions, and the view records as the session keeps them.
#include <gtest/gtest.h>

#include <memory>

#include "json/json.h"
#include "state/issues/views.h"
#include "state/issues/grouping.h"

namespace {

using namespace issue_view;
using api::IssueEntry;
using api::IssuePriority;
using api::IssueStatus;

// The clock handed to each call that needs the time, so the day and week windows below do not
// depend on when the test runs.
constexpr std::int64_t kNow = 1'000'000'000'000;
constexpr std::int64_t kDay = 86'400'000;

// Created and last updated exactly one day before kNow, on the edge of the "day" window. The table
// in EachFieldAndOp relies on that edge counting as inside. Equal update times also mean a test
// that needs an order has to change one itself.
IssueEntry issue(std::string id, IssueStatus status = IssueStatus::Todo, IssuePriority priority = IssuePriority::None) {
  IssueEntry e;
  e.id = id;
  e.identifier = "DEMO-" + id;
  e.title = "Issue " + id;
  e.status = status;
  e.priority = priority;
  e.created_by = "owner";
  e.created_at = kNow - kDay;
  e.updated_at = kNow - kDay;
  return e;
}

// Takes field, op, values in reading order, while Filter's aggregate order is values, op, field; a
// new member in Filter has to be matched here.
Filter cond(FilterField f, FilterOp op, std::vector<std::string> values) { return Filter{std::move(values), op, f}; }

TEST(IssueConditions, EachFieldAndOp) {
  IssueEntry agent_made = issue("a");
  agent_made.created_by = "agent:bot-1";
  agent_made.label_ids = {"l1"};
  agent_made.links = {api::IssueConversationLink{"c1"}, api::IssueBranchLink{"s1", "fix"}};
  agent_made.created_at = kNow - 3 * kDay;
  IssueEntry plain = issue("b");
  plain.created_by = "agent";  // not an agent's reference
  plain.parent_id = "a";

  // a is the expected answer for agent_made, b the one for plain.
  struct Case {
    const char* what;
    Filter c;
    bool a, b;
  };
  const Case cases[] = {
      {"no values hides nothing", cond(FilterField::Status, FilterOp::IsNot, {}), true, true},
      {"status is-not", cond(FilterField::Status, FilterOp::IsNot, {"todo"}), false, false},
      {"label none or l1", cond(FilterField::Label, FilterOp::Is, {"none", "l1"}), true, true},
      {"label l1", cond(FilterField::Label, FilterOp::Is, {"l1"}), true, false},
      {"parent none", cond(FilterField::Parent, FilterOp::Is, {"none"}), true, false},
      {"space from a branch link", cond(FilterField::Space, FilterOp::Is, {"s1"}), true, false},
      {"creator agent needs the prefix", cond(FilterField::Creator, FilterOp::Is, {"agent"}), true, false},
      {"creator owner is exact", cond(FilterField::Creator, FilterOp::Is, {"owner"}), false, false},
      {"agent is-not", cond(FilterField::Agent, FilterOp::IsNot, {}), false, true},
      {"unreviewed", cond(FilterField::Unreviewed, FilterOp::Is, {}), true, false},
      {"only the first window counts", cond(FilterField::Created, FilterOp::Is, {"week", "day"}), true, true},
      {"created more than a day ago", cond(FilterField::Created, FilterOp::IsNot, {"day"}), true, false},
      {"an unknown window holds", cond(FilterField::Created, FilterOp::IsNot, {"decade"}), true, true},
  };
  // Each condition is tried alone in a list of one, so a failure points at a single rule.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Filter> list{c.c};
    EXPECT_EQ(matches_filters(agent_made, list, kNow), c.a);
    EXPECT_EQ(matches_filters(plain, list, kNow), c.b);
  }
}

TEST(IssueSearch, FoldsAccentsAndNeedsEveryWordUnlessTheHubFoundIt) {
  IssueEntry e = issue("1");
  e.title = "Straße café";
  std::set<std::string> none;
  // ß folds to "ss" and é to "e", and case is ignored on both sides.
  EXPECT_TRUE(matches_search(e, "strasse CAFE", none, {}, kNow));
  EXPECT_FALSE(matches_search(e, "cafe tea", none, {}, kNow));
  // The hub's hits are matched by issue id. With "1" among them the missing word "tea" no longer
  // matters.
  EXPECT_TRUE(matches_search(e, "cafe tea", {"1"}, {}, kNow));
  std::vector<Filter> backlog{cond(FilterField::Status, FilterOp::Is, {"backlog"})};
  EXPECT_FALSE(matches_search(e, "", none, backlog, kNow));  // the preset conditions still apply

  // Plain titles: any case, a word inside the identifier or the title but never across the two.
  IssueEntry plain = issue("2");
  plain.identifier = "DEMO-42";
  plain.title = "Fix the Checkout total";
  struct Case {
    const char* query;
    bool found;
  };
  // Words are split at spaces and each may match in a different place: "42 fix" takes 42 from
  // DEMO-42 and "fix" from the title. "42fix" fails because the two texts are not joined without a
  // gap. The element type is spelled out since nested braces alone give the loop nothing to deduce
  // it from.
  for (const Case& c : std::initializer_list<Case>{{"checkout", true}, {"CHECKOUT demo-4", true}, {"out tot", true},
                                                   {"42 fix", true}, {"42fix", false}, {"42 f", true}, {"checkouts", false},
                                                   {"caf\xC3\xA9", false}, {"-42", true}})
    EXPECT_EQ(matches_search(plain, c.query, none, {}, kNow), c.found) << c.query;

  // Digit runs compare by value, 2 before 10; character by character "10" would come first.
  EXPECT_LT(text::natural_compare("Step 2", "Step 10"), 0);
  EXPECT_LT(text::natural_compare("Élan", "Eskimo"), 0);  // é sorts as e
  // Leading zeros do not count, so two different strings can compare equal; a sort that needs a
  // fixed order has to break such ties itself.
  EXPECT_EQ(text::natural_compare("a007", "a7"), 0);
}

// The bool is "descending". It turns round the priority comparison but not the tie-break, so the
// issue updated 10 ms later comes first both ways.
TEST(IssueOrdering, TiesGoToTheLatestUpdateWhateverTheDirection) {
  IssueEntry older = issue("1", IssueStatus::Todo, IssuePriority::High);
  IssueEntry newer = issue("2", IssueStatus::Todo, IssuePriority::High);
  newer.updated_at += 10;
  EXPECT_LT(compare_issues(Ordering::Priority, false, newer, older), 0);
  EXPECT_LT(compare_issues(Ordering::Priority, true, newer, older), 0);
  IssueEntry low = issue("3", IssueStatus::Todo, IssuePriority::Low);
  EXPECT_LT(compare_issues(Ordering::Priority, true, older, low), 0);  // high before low, descending
  EXPECT_GT(compare_issues(Ordering::Priority, false, older, low), 0);
}

// Tests change these members and call run() again; each run groups from scratch with the members
// as they then stand. The input holds pointers to them, which stay valid because the fixture
// outlives the call.
struct Grouped : ::testing::Test {
  std::vector<IssueEntry> issues;
  ViewState state = ViewState::defaults();
  std::set<std::string> expanded, hits;
  GroupSources sources;
  GroupsResult run(std::vector<Filter> preset = {}) {
    GroupInput in;
    in.issues = issues;
    in.preset = preset;
    in.state = &state;
    in.now_ms = kNow;
    in.hits = &hits;
    in.sources = &sources;
    in.expanded = &expanded;
    return group_issues(in);
  }
  std::vector<std::string> keys(const GroupsResult& r) {
    std::vector<std::string> out;
    for (const auto& g : r.groups) out.push_back(g.key);
    return out;
  }
};

// p, x and y are the top-level rows. c hangs under p, and x and y name each other as parent, a
// loop that must neither hide them nor recurse without end.
TEST_F(Grouped, SubIssuesNestUnderTheirListedParentOnlyWhenExpanded) {
  IssueEntry parent = issue("p", IssueStatus::Todo);
  IssueEntry child = issue("c", IssueStatus::Done);  // another status: still under its parent
  child.parent_id = "p";
  IssueEntry loop_a = issue("x", IssueStatus::Todo);
  IssueEntry loop_b = issue("y", IssueStatus::Todo);
  loop_a.parent_id = "y";
  loop_b.parent_id = "x";
  issues = {parent, child, loop_a, loop_b};

  GroupsResult folded = run();
  // Four issues pass, including the folded child, while the group's count below takes only its
  // three top-level rows. c is Done, yet no "status:done" group appears, since it belongs to its
  // parent's row.
  EXPECT_EQ(folded.shown, 4u);
  ASSERT_EQ(keys(folded), std::vector<std::string>{"status:todo"});
  EXPECT_EQ(folded.groups[0].count, 3u);  // each other's parents are both top-level
  ASSERT_EQ(folded.groups[0].entries.size(), 3u);
  for (const auto& e : folded.groups[0].entries) {
    if (e.issue->id == "p") {
      EXPECT_EQ(e.sub_issues, 1u);
    }
  }

  expanded = {"p"};
  GroupsResult open = run();
  std::vector<std::string> rows;
  for (const auto& e : open.groups[0].entries) rows.push_back(std::string(e.key) + "@" + std::to_string(e.depth));
  EXPECT_NE(std::find(rows.begin(), rows.end(), "status:todo/p/c@1"), rows.end());
  // The rows' keys live in the result's own block: a copy keeps them after its original is gone.
  auto held = std::make_unique<GroupsResult>(run());
  GroupsResult copy = *held;
  // The original is destroyed before the copy's keys are read; keys pointing into the original's
  // block would dangle here.
  held.reset();
  std::vector<std::string> kept;
  for (const auto& e : copy.groups[0].entries) kept.push_back(std::string(e.key) + "@" + std::to_string(e.depth));
  EXPECT_EQ(kept, rows);

  // Without nesting c is a row of its own and falls into the group of its own status.
  state.show_sub_issues = false;
  GroupsResult flat = run();
  EXPECT_EQ(keys(flat), (std::vector<std::string>{"status:todo", "status:done"}));
}

TEST_F(Grouped, EmptyGroupsFollowTheFiltersAndNoneComesLast) {
  IssueEntry a = issue("a");
  a.label_ids = {"l1", "l2"};
  IssueEntry b = issue("b");
  issues = {b, a};
  // The order of the sources sets the order of the groups, not a's own l1, l2. l3 has no issue and
  // stays out until empty groups are asked for.
  sources.labels = {"l2", "l1", "l3"};
  state.grouping = Grouping::Label;
  GroupsResult r = run();
  EXPECT_EQ(keys(r), (std::vector<std::string>{"label:l2", "label:l1", "label:none"}));  // a in two groups

  state.show_empty_groups = true;
  // a carries l1 and is the one hidden issue. l2 and l3 remain as empty groups, l1 is ruled out by
  // the condition itself, and b keeps "none" filled.
  state.filters = {cond(FilterField::Label, FilterOp::IsNot, {"l1"})};
  r = run();
  EXPECT_EQ(keys(r), (std::vector<std::string>{"label:l2", "label:l3", "label:none"}));
  EXPECT_EQ(r.hidden, 1u);

  state = ViewState::defaults();
  state.show_empty_groups = true;
  // Done has no issue but is allowed by the condition, so its empty group shows; the other
  // statuses do not.
  state.filters = {cond(FilterField::Status, FilterOp::Is, {"todo", "done"})};
  EXPECT_EQ(keys(run()), (std::vector<std::string>{"status:todo", "status:done"}));

  state.grouping = Grouping::Parent;  // never adds empty groups
  EXPECT_EQ(keys(run()), std::vector<std::string>{"parent:none"});
}

TEST(IssueMoves, PositionsBetweenNeighbours) {
  std::vector<IssueEntry> list = {issue("a"), issue("b"), issue("c"), issue("m"), issue("z", IssueStatus::Done)};
  list[0].position = 1;
  list[1].position = 2;
  list[2].position = 3;
  list[3].position = 9;
  // Halfway between a and b: (1 + 2) / 2.
  EXPECT_EQ(place_position(list, "m", IssueStatus::Todo, std::string("b")), 1.5);
  // Nothing stands before a, so one less than its position: 1 - 1.
  EXPECT_EQ(place_position(list, "m", IssueStatus::Todo, std::string("a")), 0.0);
  EXPECT_EQ(place_position(list, "m", IssueStatus::Todo, std::nullopt), 4.0);
  // A neighbour that is not in the list counts as a drop at the end.
  EXPECT_EQ(place_position(list, "m", IssueStatus::Todo, std::string("gone")), 4.0);
  // A status without issues starts at 0.
  EXPECT_EQ(place_position(list, "m", IssueStatus::InReview, std::nullopt), 0.0);

  // The value lies between the group key's colon and the first slash; without a colon it is empty.
  EXPECT_EQ(group_value_of_row("status:in_progress/i-1/i-2"), "in_progress");
  EXPECT_EQ(group_value_of_row("none/i-1"), "");

  // With nothing selected, forward starts at the first row and backward at the last. At either end
  // the selection stays put, and an empty list selects nothing.
  EXPECT_EQ(step_selection(3, std::nullopt, true), 0u);
  EXPECT_EQ(step_selection(3, std::nullopt, false), 2u);
  EXPECT_EQ(step_selection(3, 2u, true), 2u);
  EXPECT_EQ(step_selection(3, 0u, false), 0u);
  EXPECT_EQ(step_selection(0, std::nullopt, true), std::nullopt);
}

// Text that does not read as a date comes back unchanged: month 13, or a day part such as
// "01T10:00". The year is not checked, nor the day against its month (Feb 30), and a part after
// the day is ignored.
TEST(IssueTexts, ShortDates) {
  const std::pair<const char*, const char*> cases[] = {
      {"2026-03-07", "Mar 7"}, {"2026-12-01T10:00", "2026-12-01T10:00"}, {"2026-13-01", "2026-13-01"},
      {"tomorrow", "tomorrow"}, {"x-2-30", "Feb 30"}, {"2026-+4-1-x", "Apr 1"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(short_date(in), out) << in;
}

// Layout, direction and a condition's op are read whole and case-sensitively; anything else
// keeps the default ("is" for an op).
TEST(IssueViewRecords, LayoutDirectionAndOpReadExactStringsOnly) {
  struct Case {
    const char* text;
    Layout layout;
    Direction direction;
    FilterOp op;
  };
  // The first row differs from the defaults in all three values, which shows that they are read;
  // the last two must fall back to list, desc and "is". A filter without "values" is still kept.
  const Case cases[] = {
      {R"({"layout": "board", "direction": "asc", "filters": [{"field": "label", "op": "is-not"}]})", Layout::Board,
       Direction::Asc, FilterOp::IsNot},
      {R"({"layout": "list", "direction": "desc", "filters": [{"field": "label", "op": "is"}]})", Layout::List,
       Direction::Desc, FilterOp::Is},
      {R"({"layout": "Board", "direction": "ASC", "filters": [{"field": "label", "op": "isnot"}]})", Layout::List,
       Direction::Desc, FilterOp::Is},
      {R"({"layout": 1, "direction": null, "filters": [{"field": "label", "op": 1}]})", Layout::List, Direction::Desc,
       FilterOp::Is},
  };
  for (const Case& c : cases) {
    ViewState s = ViewState::from_value(*json::parse(c.text), ViewState::defaults());
    EXPECT_EQ(s.layout, c.layout) << c.text;
    EXPECT_EQ(s.direction, c.direction) << c.text;
    ASSERT_EQ(s.filters.size(), 1u) << c.text;
    EXPECT_EQ(s.filters[0].op, c.op) << c.text;
  }
}

TEST(IssueViewRecords, ReadLenientlyAndRoundTrip) {
  // Each bad piece is dropped alone: the repeated "id", "bogus", the values "nope" and "", and the
  // filter on an unknown field. "yes" is no boolean, so the default stays.
  json::Value v = *json::parse(R"({"ordering": "title", "properties": ["due", "id", "id", "bogus"],
      "filters": [{"field": "status", "op": "weird", "values": ["todo", "nope", ""]}, {"field": "colour"}],
      "layout": "board", "showSubIssues": "yes"})");
  ViewState s = ViewState::from_value(v, ViewState::defaults());
  EXPECT_EQ(s.ordering, Ordering::Title);
  EXPECT_EQ(s.direction, Direction::Asc);  // the ordering's own direction when none is written
  EXPECT_EQ(s.properties, (std::vector<Property>{Property::Id, Property::Due}));
  ASSERT_EQ(s.filters.size(), 1u);
  EXPECT_EQ(s.filters[0], cond(FilterField::Status, FilterOp::Is, {"todo"}));
  EXPECT_EQ(s.layout, Layout::Board);
  EXPECT_TRUE(s.show_sub_issues);
  // What is written must read back equal, or a view would change with each save and load.
  EXPECT_EQ(ViewState::from_value(s.to_value(), ViewState::defaults()), s);

  IssueViews views;
  views.saved.push_back({"v1", "Mine", s});
  views.edits["active"] = ViewState::defaults();
  EXPECT_FALSE(views.is_edited("active"));  // an edit equal to the stored state
  views.edits["v1"] = set_ordering(s, Ordering::Updated);
  EXPECT_TRUE(views.is_edited("v1"));
  EXPECT_EQ(IssueViews::from_store(views.to_store()), views);
  // An unknown key falls back to the built-in "active" view.
  EXPECT_EQ(current_view("nothing", views).key, "active");
}

TEST(IssueViewEdits, FilterValuesAndProperties) {
  ViewState s = ViewState::defaults();
  s = toggle_filter_value(s, FilterField::Status, "todo");
  s = toggle_filter_value(s, FilterField::Status, "done");
  EXPECT_EQ(condition_values(s, FilterField::Status), (std::vector<std::string>{"todo", "done"}));
  s = toggle_filter_value(s, FilterField::Created, "week");
  s = toggle_filter_value(s, FilterField::Created, "day");  // a window replaces the other
  EXPECT_EQ(condition_values(s, FilterField::Created), std::vector<std::string>{"day"});
  // Choosing the same window again keeps it, unlike a status value, which a second toggle removes.
  s = toggle_filter_value(s, FilterField::Created, "day");
  EXPECT_EQ(condition_values(s, FilterField::Created), std::vector<std::string>{"day"});
  s = toggle_filter_value(s, FilterField::Status, "todo");
  s = toggle_filter_value(s, FilterField::Status, "done");  // the last value goes: so does the chip
  ASSERT_EQ(s.filters.size(), 1u);
  EXPECT_EQ(s.filters[0].field, FilterField::Created);

  s = toggle_property(s, Property::Updated);
  s = toggle_property(s, Property::Agent);
  EXPECT_EQ(s.properties.back(), Property::Updated);  // canonical order kept
  EXPECT_TRUE(s.has(Property::Agent));
  // The direction comes with the ordering and replaces the one the state had, here the default
  // Desc.
  EXPECT_EQ(set_ordering(s, Ordering::Manual).direction, Direction::Asc);
}

}  // namespace
