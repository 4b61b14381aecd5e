// The start-agent proposal for an issue, branch names from titles and the pull request counts.
#include <gtest/gtest.h>

#include "state/issues/start.h"

// Calls branch_slug, start_defaults and counts_summary directly on values built in place, with no
// window or hub. The start_defaults tests build their spaces with the repository helper, then vary
// the issue's links and the list of spaces to see which space and branch are proposed. No state
// passes from one test to another, so they can run in any order.
TEST(IssueStart, BranchSlug) {
  struct Case {
    const char* title;
    const char* identifier;
    const char* want;
  };
  // An identifier leading the title is dropped with its colon, so "ABC-12: Crash on start" gives
  // "crash-on-start". A title with nothing usable left gives "work" rather than an empty branch
  // name.
  const Case cases[] = {
      {"Fix the Login Page", "ABC-12", "fix-the-login-page"},
      {"ABC-12: Crash on start", "ABC-12", "crash-on-start"},
      {"Größe prüfen", "", "grosse-prufen"},
      {"?!… --", "X-1", "work"},
      {"Œuvre þorn Ÿes", "", "oeuvre-orn-yes"},  // lower-cased first; þ has no plain letter
      {"a+b", "+", "a-b"},                         // a one-character identifier
      {"Émile & Zoë", "", "emile-zoe"},
  };
  for (const auto& c : cases) EXPECT_EQ(issues::branch_slug(c.title, c.identifier), c.want) << c.title;
}

namespace {
api::SpaceSummary repository(std::string id, std::string name) {
  api::SpaceSummary s;
  s.id = std::move(id);
  s.name = std::move(name);
  // Reads s.name because name has already been moved from.
  s.git = api::GitInfo{"main", s.name, true, false, std::nullopt};
  return s;
}
}  // namespace

TEST(IssueStart, ProposesTheLinkedSpaceAndBranch) {
  api::IssueEntry issue;
  issue.title = "Add dark mode";
  issue.identifier = "UI-3";
  std::vector<api::SpaceSummary> spaces{repository("s1", "app"), repository("s2", "site")};

  issues::StartDefaults plain = issues::start_defaults(issue, spaces);
  EXPECT_EQ(plain.spaces, (std::vector<issues::SpaceChoice>{{"s1", "app"}, {"s2", "site"}}));
  EXPECT_FALSE(plain.space);
  EXPECT_EQ(plain.branch, "add-dark-mode");

  // The space link comes first in the list, yet the branch link decides, and its branch name is
  // taken as it stands instead of the title's slug.
  issue.links = {api::IssueLink{api::IssueLink::Space{"s2"}}, api::IssueLink{api::IssueLink::Branch{"s1", "feature/x"}}};
  issues::StartDefaults linked = issues::start_defaults(issue, spaces);
  EXPECT_EQ(linked.space, std::optional<std::string>("s1"));  // the branch link's space wins
  EXPECT_EQ(linked.branch, "feature/x");
  // subspan(1) leaves only s2. The branch link's s1 is then not on offer, and the link to s2 does
  // not step in for it.
  EXPECT_FALSE(issues::start_defaults(issue, std::span<const api::SpaceSummary>(spaces).subspan(1)).space);

  issue.links = {api::IssueLink{api::IssueLink::Space{"s2"}}};
  EXPECT_EQ(issues::start_defaults(issue, spaces).space, std::optional<std::string>("s2"));
}

// Only the roots of git repositories are offered; a link to a space inside one proposes that root.
TEST(IssueStart, OffersRepositoryRootsAndTheRootOfTheLinkedSpace) {
  api::IssueEntry issue;
  issue.title = "Notes";
  api::SpaceSummary web = repository("s-web", "web");
  api::SpaceSummary worktree = repository("s-web-fix", "web: fix");
  worktree.kind = api::SpaceKind::Worktree;
  worktree.git->linked_worktree = true;
  api::SpaceSummary docs;  // a folder inside the repository, not its root
  docs.id = "s-web-docs";
  docs.name = "docs";
  docs.git = api::GitInfo{"main", "web", false, false, std::nullopt};
  web.children = {worktree, docs};
  api::SpaceSummary notes = repository("s-notes", "notes");
  notes.kind = api::SpaceKind::Brain;
  api::SpaceSummary plain;  // no git at all
  plain.id = "s-plain";
  plain.name = "plain";
  // worktree and docs appear here and again as web's children, yet s-web must be offered once.
  const std::vector<api::SpaceSummary> spaces{notes, plain, web, worktree, docs};  // flattened once already
  issue.links = {api::IssueLink{api::IssueLink::Space{"s-web-docs"}}};
  issues::StartDefaults d = issues::start_defaults(issue, spaces);
  EXPECT_EQ(d.spaces, (std::vector<issues::SpaceChoice>{{"s-web", "web"}}));
  EXPECT_EQ(d.space, std::optional<std::string>("s-web"));
  // Neither space qualifies: notes has the helper's git data but is a Brain, and plain has none.
  EXPECT_TRUE(issues::start_defaults(issue, std::vector<api::SpaceSummary>{notes, plain}).spaces.empty());
}

// A count of zero and an unknown count are both left out, and the separator appears only between
// parts that remain.
TEST(PullCounts, Summary) {
  EXPECT_EQ(pulls::counts_summary(2, 0, 1), "2 to review \u00b7 1 ready");
  EXPECT_EQ(pulls::counts_summary(0, 0, 0), "");
  EXPECT_EQ(pulls::counts_summary(std::nullopt, 3, std::nullopt), "3 failing");
}
