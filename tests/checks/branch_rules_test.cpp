/*
 * Checks the rules behind the branch picker's rows and base names against one small in-memory
 * repository, with no window or server. Each test builds a fresh listing and passes it to the
 * picker functions with a search text, a pointer to the chosen remote and a switch-mode flag. An
 * empty optional behind that pointer selects the local branches, a name selects that remote's.
 */
#include <gtest/gtest.h>

#include "state/pickers/branch_picker.h"

using namespace branch_picker;

namespace {

// The four local branches cover different labels: a checkout whose path ends in a slash, an
// upstream without a worktree, a second worktree, and neither. The fork has no default and no
// branches.
api::BranchListing listing() {
  api::BranchListing l;
  l.current = "main";
  l.local = {{"main", "/work/repo/", std::nullopt},
             {"feature-login", std::nullopt, "origin/feature-login"},
             {"fix-logout", "/work/trees/fix-logout", std::nullopt},
             {"docs", std::nullopt, std::nullopt}};
  l.remotes = {{"origin", "main", {"main", "feature-login", "release"}}, {"fork", std::nullopt, {}}};
  return l;
}

// The "+" prefix marks Create rows, so one comparison covers order, names and row kind.
std::vector<std::string> names(const std::vector<BranchRow>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back((r.is_create() ? "+" : "") + r.name);
  return out;
}

}  // namespace

TEST(BranchRules, LocalRowsLabelWorktreesAndUpstreams) {
  auto l = listing();
  std::optional<std::string> local;
  auto rows = visible_rows({&l, "", &local, true});
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].detail, "current");
  EXPECT_TRUE(rows[0].checked_out);
  EXPECT_EQ(rows[1].detail, "origin/feature-login");
  EXPECT_FALSE(rows[1].checked_out);
  EXPECT_EQ(rows[2].detail, "open in fix-logout");
  EXPECT_FALSE(rows[3].detail);
  // Row 0 is already checked out, so selection starts at row 1.
  EXPECT_EQ(first_selectable_row(rows), 1u);
  // Out of switch mode the current branch names its worktree's folder.
  EXPECT_EQ(visible_rows({&l, "", &local, false})[0].detail, "open in repo");
  EXPECT_EQ(rows[1].source, api::BranchSource(api::LocalBranchSource{"feature-login"}));
}

TEST(BranchRules, RemoteRowsPreferTheLocalBranch) {
  auto l = listing();
  std::optional<std::string> origin = "origin";
  auto rows = visible_rows({&l, "", &origin, false});
  ASSERT_EQ(names(rows), (std::vector<std::string>{"main", "feature-login", "release"}));
  EXPECT_EQ(rows[0].detail, "open in repo");
  EXPECT_EQ(rows[1].detail, "has a local branch");
  EXPECT_EQ(rows[1].source, api::BranchSource(api::LocalBranchSource{"feature-login"}));
  EXPECT_EQ(rows[2].source, api::BranchSource(api::RemoteBranchSource{"origin", "release"}));
  EXPECT_FALSE(rows[2].detail);
  // A local branch's exact name adds no Create row even where the remote lacks it.
  EXPECT_EQ(names(visible_rows({&l, "docs", &origin, false})), (std::vector<std::string>{}));
  std::optional<std::string> fork = "fork";
  // The spaces around the query are trimmed before it becomes the new branch's name.
  EXPECT_EQ(names(visible_rows({&l, " brand-new ", &fork, false})), (std::vector<std::string>{"+brand-new"}));
  std::optional<std::string> missing = "nowhere";
  EXPECT_TRUE(visible_rows({&l, "", &missing, false}).empty());
}

TEST(BranchRules, SearchFiltersOrdersAndOffersCreate) {
  auto l = listing();
  std::optional<std::string> local;
  EXPECT_EQ(visible_rows({&l, "   ", &local, false}).size(), 4u);
  auto rows = visible_rows({&l, "fl", &local, false});
  // "fl" matches letters in order, not side by side: f-ix-l-ogout comes before f-eature-l-ogin
  // although it is listed later. No branch is named exactly "fl", so Create follows.
  EXPECT_EQ(names(rows), (std::vector<std::string>{"fix-logout", "feature-login", "+fl"}));
  EXPECT_EQ(names(visible_rows({&l, "docs", &local, false})), (std::vector<std::string>{"docs"}));
  EXPECT_TRUE(visible_rows({nullptr, "x", &local, false}).empty());
}

TEST(BranchRules, DefaultBaseAndCandidates) {
  auto l = listing();
  std::optional<std::string> local, origin = "origin", fork = "fork";
  EXPECT_EQ(default_base({nullptr, "", &local, false}), "HEAD");
  EXPECT_EQ(default_base({&l, "", &local, false}), "main");
  EXPECT_EQ(default_base({&l, "", &origin, false}), "origin/main");
  // The fork names no default branch, yet a base is still offered.
  EXPECT_EQ(default_base({&l, "", &fork, false}), "fork/main");
  api::BranchListing bare;
  EXPECT_EQ(default_base({&bare, "", &local, false}), "HEAD");
  // "main" appears once, and origin's "release" is not offered.
  EXPECT_EQ(base_candidates({&l, "", &local, false}),
            (std::vector<std::string>{"main", "origin/main", "fork/main", "feature-login", "fix-logout", "docs"}));
  EXPECT_EQ(base_candidates({&l, "", &fork, false}).front(), "fork/main");
  EXPECT_TRUE(base_candidates({nullptr, "", &local, false}).empty());
}
