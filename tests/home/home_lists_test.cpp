// What the home page lists and says: sections by state and space, order and limits, the forge
// wording and summary line, the picker's filter and the composer's target, and where lines.
#include <gtest/gtest.h>

#include "state/home/lists.h"

namespace {

using home::HomeLists;
using home::PickerGroup;
using home::PickerSpace;

// The builders below fill in just the fields these tests depend on; everything else keeps its
// default.
api::SpaceSummary space(std::string id, std::string name, api::SpaceKind kind = api::SpaceKind::Folder) {
  api::SpaceSummary s;
  s.id = std::move(id), s.name = std::move(name), s.kind = kind;
  return s;
}

// The title repeats the id, so a test that cares about titles has to set its own.
api::ConversationSummary conversation(std::string id, std::string space, api::AgentActivity activity, bool open, std::int64_t at) {
  api::ConversationSummary c;
  c.id = std::move(id), c.space_id = std::move(space), c.activity = activity, c.terminal_open = open, c.last_activity_at = at;
  c.title = c.id;
  return c;
}

api::PullRequestSummary pull(std::uint32_t n, std::string url, api::PullRequestStatus status, std::int64_t at) {
  api::PullRequestSummary p;
  p.number = n, p.url = std::move(url), p.status = status, p.updated_at = at;
  return p;
}

// Reduces a section to its ids in order, so one comparison checks both membership and sorting.
std::vector<std::string> ids(const std::vector<const api::ConversationSummary*>& list) {
  std::vector<std::string> out;
  for (const auto* c : list) out.push_back(c->id);
  return out;
}

using A = api::AgentActivity;

TEST(HomeLists, SectionsByStateSpaceAndTime) {
  std::vector<api::SpaceSummary> spaces = {space("s1", "web")};
  // Each entry targets one rule. elsewhere has the latest time but belongs to s9, which is not
  // among the spaces, so it must appear in no section. The two idle entries share time 5 to test
  // ties.
  std::vector<api::ConversationSummary> cs = {
      conversation("blocked-old", "s1", A::Blocked, true, 10), conversation("blocked-new", "s1", A::Blocked, true, 30),
      conversation("working", "s1", A::Working, true, 20),     conversation("closed-blocked", "s1", A::Blocked, false, 50),
      conversation("elsewhere", "s9", A::Working, true, 60),   conversation("idle-a", "s1", A::Idle, true, 5),
      conversation("idle-b", "s1", A::Idle, false, 5),
  };
  api::ShellAgent shell;
  shell.space_id = "s1", shell.pane_id = "p1", shell.activity = A::Working;
  HomeLists l = home::home_lists(spaces, cs, {shell}, {}, {});
  // Newest first: time 30 comes before time 10.
  EXPECT_EQ(ids(l.waiting), (std::vector<std::string>{"blocked-new", "blocked-old"}));
  EXPECT_EQ(ids(l.working), (std::vector<std::string>{"working"}));
  // The shell agent is counted here but is not in the list of conversations, which is why the
  // count is 2 while the list above has one entry.
  EXPECT_EQ(l.working_count(), 2u);  // with the shell agent
  // A closed terminal never waits or works, but is recent; equal times keep the hub's order.
  EXPECT_EQ(ids(l.recent), (std::vector<std::string>{"closed-blocked", "idle-a", "idle-b"}));
  // No spaces: no agents at all.
  HomeLists none = home::home_lists({}, cs, {shell}, {}, {});
  // The three sizes are unsigned, so a sum of zero means that each section is empty.
  EXPECT_EQ(none.waiting_count() + none.working_count() + none.recent.size(), 0u);
}

TEST(HomeLists, LimitsAndFilters) {
  std::vector<api::SpaceSummary> spaces = {space("s1", "web")};
  std::vector<api::ConversationSummary> cs;
  for (int i = 0; i < 8; ++i) cs.push_back(conversation("c" + std::to_string(i), "s1", A::Idle, false, i));
  api::PullRequestGroup g;
  g.space_id = "s1";
  for (std::uint32_t i = 0; i < 8; ++i) g.pull_requests.push_back(pull(i, "https://github.com/o/r/pull/" + std::to_string(i), api::PullRequestStatus::Open, i));
  // The merged and closed requests carry the latest time, 99. If the state filter let either
  // through, it would take the front place and the count would exceed 8.
  g.pull_requests.push_back(pull(90, "https://github.com/o/r/pull/90", api::PullRequestStatus::Merged, 99));
  g.pull_requests.push_back(pull(91, "https://github.com/o/r/pull/91", api::PullRequestStatus::Closed, 99));
  api::DocumentEntry folder;
  // The folder is newer than the document, so it would come first if folders were not filtered
  // out.
  folder.id = "f", folder.kind = api::DocumentKind::Folder, folder.updated_at = 100;
  api::DocumentEntry doc;
  doc.id = "d", doc.updated_at = 1;
  HomeLists l = home::home_lists(spaces, cs, {}, {g}, {folder, doc});
  // Eight conversations are cut to the six newest, c7 down to c2. The limit is applied to this
  // list itself, unlike the pull requests below.
  EXPECT_EQ(l.recent.size(), 6u);
  EXPECT_EQ(l.recent.front()->id, "c7");
  EXPECT_EQ(l.pulls.size(), 8u);  // the count; the section shows 6
  EXPECT_EQ(l.pulls.front().pull->number, 7u);
  ASSERT_EQ(l.documents.size(), 1u);
  EXPECT_EQ(l.documents.front()->id, "d");
}

TEST(HomeLists, WordingAndSummary) {
  // OpenPull holds a pointer, so the summaries must outlive the lambda; the static vector provides
  // that. It is filled completely before any address is taken, because growing it could move the
  // elements. The next call clears it, so a result is valid only until then and is used within its
  // own expression here.
  auto open_pulls = [](std::vector<std::string> urls) {
    static std::vector<api::PullRequestSummary> keep;
    keep.clear();
    for (auto& u : urls) keep.push_back(pull(1, u, api::PullRequestStatus::Open, 0));
    std::vector<home::OpenPull> out;
    for (auto& p : keep) out.push_back({&p, "s1"});
    return out;
  };
  const std::string hub = "https://github.com/o/r/pull/1", lab = "https://gitlab.com/o/r/-/merge_requests/2";
  EXPECT_EQ(home::request_wording(open_pulls({}), false).plural, "pull requests");
  // The wording follows the forge in each URL: GitLab alone gives merge requests, and a mix names
  // both kinds.
  EXPECT_EQ(home::request_wording(open_pulls({lab}), false).singular, "merge request");
  EXPECT_EQ(home::request_wording(open_pulls({hub, lab}), false).plural, "pull & merge requests");
  // The flag replaces the forge's wording altogether, even though the one URL is a GitHub pull
  // request.
  EXPECT_EQ(home::request_wording(open_pulls({hub}), true).singular, "update to review");

  std::vector<api::SpaceSummary> spaces = {space("s1", "web")};
  std::vector<api::ConversationSummary> cs = {conversation("a", "s1", A::Blocked, true, 1), conversation("b", "s1", A::Blocked, true, 2)};
  api::ShellAgent shell;
  shell.space_id = "s1", shell.activity = A::Working;
  api::PullRequestGroup g;
  g.space_id = "s1";
  g.pull_requests = {pull(3, lab, api::PullRequestStatus::Open, 0)};
  // Two open blocked conversations make 2 waiting, the shell agent alone makes 1 working, and the
  // single GitLab request selects the singular merge request.
  HomeLists l = home::home_lists(spaces, cs, {shell}, {g}, {});
  auto wording = home::request_wording(l.pulls, false);
  EXPECT_EQ(home::summary_line(l, wording, "Tuesday, December 15"),
            "Tuesday, December 15 \u00b7 2 waiting for you \u00b7 1 working \u00b7 1 open merge request");
  EXPECT_EQ(home::summary_line(l, wording, ""), "2 waiting for you \u00b7 1 working \u00b7 1 open merge request");
  HomeLists empty;
  // Counts of zero are left out along with their separators, so only the date remains. summary,
  // below, gives a full sentence for the same empty lists.
  EXPECT_EQ(home::summary_line(empty, wording, "Monday"), "Monday");
  EXPECT_EQ(home::summary(empty, wording), "Nothing is waiting for you.");
}

// Sample data shared by the picker checks. s1a is nested under s1, which the where line relies on,
// and main is the detail of s2, there so that a search for it can be shown to find nothing.
std::vector<PickerGroup> two_groups() {
  PickerGroup work{"Work", {{"s1", "Web app", std::nullopt, 0, nullptr, 1}, {"s1a", "feature", std::nullopt, 2, nullptr, 2},
                            {"s2", "API", std::string("main"), 0, nullptr, 1}}, std::nullopt};
  PickerGroup home{"Home lab", {{"s3", "Docs", std::nullopt, 0, nullptr, 0}}, std::nullopt};
  return {work, home};
}

TEST(HomePicker, FilterTargetAndWhereLine) {
  auto groups = two_groups();
  // Flattens the filtered groups into group/space strings, so that a space listed under the wrong
  // group would show up.
  auto names = [](const auto& listed) {
    std::vector<std::string> out;
    for (const auto& [g, spaces] : listed)
      for (const auto* s : spaces) out.push_back(g->name + "/" + s->name);
    return out;
  };
  EXPECT_EQ(names(home::picker_groups(groups, "")).size(), 4u);
  // Case and surrounding blanks are ignored. The nested space feature is not listed merely because
  // its parent Web app matches.
  EXPECT_EQ(names(home::picker_groups(groups, "  WEB ")), (std::vector<std::string>{"Work/Web app"}));
  EXPECT_EQ(names(home::picker_groups(groups, "lab")), (std::vector<std::string>{"Home lab/Docs"}));  // the group's name: all of it
  EXPECT_TRUE(home::picker_groups(groups, "main").empty());  // the detail is not matched
  EXPECT_TRUE(home::picker_groups(groups, "s2").empty());    // nor the id

  EXPECT_EQ(home::target_space(std::string("s3"), groups), std::optional<std::string>("s3"));
  // An id that no group contains falls back to the first space of the first group.
  EXPECT_EQ(home::target_space(std::string("gone"), groups), std::optional<std::string>("s1"));
  EXPECT_EQ(home::target_space(std::nullopt, {}), std::nullopt);
  std::vector<PickerGroup> empty_first = {PickerGroup{"Empty", {}, std::nullopt}, groups[1]};
  // The fallback looks at the first group only: Docs in the second group is not chosen.
  EXPECT_EQ(home::target_space(std::nullopt, empty_first), std::nullopt);

  auto nested = home::where_line(groups, {}, "s1a");
  ASSERT_TRUE(nested.space && nested.group);
  EXPECT_EQ(nested.space->id, "s1");  // shown by its top-level space
  EXPECT_EQ(nested.group->name, "Work");
  EXPECT_FALSE(home::where_line({groups[0]}, {}, "s2").group);  // one group: no group part
  // These spaces belong to no picker group, so where_line has to find them in the flat list. A
  // brain space is shown as Documents instead of by its name, other kinds by name, and an id found
  // in neither place as a removed space.
  std::vector<api::SpaceSummary> flat = {space("b", "brain", api::SpaceKind::Brain), space("x", "Loose")};
  EXPECT_EQ(home::where_line(groups, flat, "b").text, "Documents");
  EXPECT_EQ(home::where_line(groups, flat, "x").text, "Loose");
  EXPECT_EQ(home::where_line(groups, flat, "nowhere").text, "Removed space");
}

TEST(HomeTitles, TabsAndSteps) {
  api::ConversationSummary c = conversation("c", "s1", A::Idle, true, 0);
  c.title = "Fix login";
  EXPECT_EQ(home::conversation_title(c), "Fix login");
  // The tab label takes precedence over the title set above. Panes count from zero but are shown
  // from one, so pane 1 reads as 2.
  c.tab = api::ConversationTab{"t", 3, "named", api::LabelSource::Number, 1};
  EXPECT_EQ(home::conversation_title(c), "Tab 3 \u203a 2");
  c.tab->pane = 0;
  // The first pane, 0, adds no suffix.
  EXPECT_EQ(home::conversation_title(c), "Tab 3");
  c.tab->label_source = api::LabelSource::Name;
  // The label source decides between the tab's number and its name; both are set all along.
  EXPECT_EQ(home::conversation_title(c), "named");

  c.steps = {{"a", true, false}, {"b", false, true}, {"c", true, false}};
  // Steps a and c are done, b is not: 2 of 3.
  EXPECT_EQ(home::step_progress(c), std::optional<std::string>("2/3"));
  EXPECT_FALSE(home::steps_done_unseen(c));
  c.steps[1].done = true;
  // Both conditions are needed: every step done and the conversation not yet seen. Marking it
  // seen, below, is enough to turn this off.
  EXPECT_TRUE(home::steps_done_unseen(c));
  c.seen = true;
  EXPECT_FALSE(home::steps_done_unseen(c));

  api::ShellAgent a;
  a.tool = "codex";
  EXPECT_EQ(home::shell_agent_title(a, "Codex"), "Codex");
  a.numbered = true, a.tab_number = 4, a.pane = 2;
  // A numbered agent is titled by its place, with the zero-based pane 2 shown as 3; otherwise the
  // display name passed in is used.
  EXPECT_EQ(home::shell_agent_title(a, "Codex"), "Tab 4 \u203a 3");
}

}  // namespace
