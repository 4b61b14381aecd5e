// Action buckets, their order, the by-space tree with shared branches, open counts and the summary.
#include <gtest/gtest.h>

#include "state/sidebar/pull_tree.h"

using namespace pull_tree;
using S = api::PullRequestStatus;
using R = api::ReviewDecision;
using C = api::ChecksState;

namespace {

// Every age in these tests is an offset from this fixed instant in milliseconds, passed in as the
// current time, so no result depends on the real clock.
constexpr std::int64_t kNow = 2'000'000'000'000;

// The defaults matter to the callers: an update time one second before kNow lies inside the merged
// window, and the shared branch name "b" means that two calls which leave it out describe the same
// branch.
api::PullRequestSummary pr(S status, bool mine, bool requested, std::optional<R> review = {}, std::optional<C> checks = {},
                           std::int64_t updated = kNow - 1000, std::string branch = "b") {
  api::PullRequestSummary p;
  p.status = status;
  p.mine = mine;
  p.review_requested = requested;
  p.review_decision = review;
  p.checks = checks;
  p.updated_at = updated;
  p.branch = std::move(branch);
  return p;
}

// The result points into the caller's vector and copies nothing, so the groups have to outlive it
// and must not grow or be reassigned while it is in use.
std::vector<const std::vector<api::PullRequestSummary>*> ptrs(const std::vector<std::vector<api::PullRequestSummary>>& groups) {
  std::vector<const std::vector<api::PullRequestSummary>*> out;
  for (const auto& g : groups) out.push_back(&g);
  return out;
}

}  // namespace

TEST(PullTree, BucketOfEachKind) {
  using B = ActionBucket;
  struct Case {
    const char* what;
    api::PullRequestSummary pr;
    bool marked;
    std::optional<B> bucket;
  };
  // An approval without checks, or passing checks without a review, is enough for Ready, but
  // knowing neither stays Waiting. Failing checks and requested changes win over the draft state,
  // while an approved, passing draft still waits. The third argument of bucket_of says whether
  // some request is marked as the user's: with false, a request whose mine flag is unset is judged
  // as if it were set. The merged window includes its far edge, so one millisecond more gives no
  // bucket.
  const Case cases[] = {
      {"mine, approved, no checks", pr(S::Open, true, false, R::Approved), true, B::Ready},
      {"mine, passing, no review", pr(S::Open, true, false, {}, C::Passing), true, B::Ready},
      {"mine, nothing known", pr(S::Open, true, false), true, B::Waiting},
      {"mine, review required", pr(S::Open, true, false, R::ReviewRequired, C::Passing), true, B::Waiting},
      {"mine, approved but pending", pr(S::Open, true, false, R::Approved, C::Pending), true, B::Waiting},
      {"my draft with failing checks", pr(S::Draft, true, false, {}, C::Failing), true, B::Attention},
      {"my draft, changes requested", pr(S::Draft, true, false, R::ChangesRequested), true, B::Attention},
      {"my clean draft", pr(S::Draft, true, false, R::Approved, C::Passing), true, B::Waiting},
      {"someone's, review asked", pr(S::Open, false, true), true, B::Review},
      {"someone's draft, review asked", pr(S::Draft, false, true), true, B::Others},
      {"someone's, not asked", pr(S::Open, false, false, R::Approved, C::Passing), true, B::Others},
      {"nobody marked: counts as mine", pr(S::Open, false, false), false, B::Waiting},
      {"nobody marked, approved", pr(S::Open, false, false, R::Approved), false, B::Ready},
      {"merged exactly a week ago", pr(S::Merged, false, false, {}, {}, kNow - kMergedWindowMs), true, B::Merged},
      {"merged a week and 1 ms ago", pr(S::Merged, false, false, {}, {}, kNow - kMergedWindowMs - 1), true, std::nullopt},
      {"closed", pr(S::Closed, true, false), true, std::nullopt},
  };
  // The loop goes on after a mismatch, and the case's text tells which row failed.
  for (const Case& c : cases) EXPECT_EQ(bucket_of(c.pr, kNow, c.marked), c.bucket) << c.what;
}

TEST(PullTree, EntriesSortByBucketThenNewestAndKeepTiesInOrder) {
  std::vector<std::vector<api::PullRequestSummary>> groups(2);
  // Branch names are left at the default here, because entries() orders by bucket and time. The
  // closed request has no bucket and must leave no entry behind.
  groups[0] = {pr(S::Open, true, false, {}, {}, kNow - 50),                  // waiting, newer
               pr(S::Open, false, true, {}, {}, kNow - 10),                  // review
               pr(S::Open, true, false, {}, {}, kNow - 90),                  // waiting, older
               pr(S::Closed, true, false)};
  groups[1] = {pr(S::Open, true, false, {}, {}, kNow - 90)};                 // waiting, same time as [0][2]
  auto lists = ptrs(groups);
  auto e = entries(lists, kNow);
  std::vector<std::pair<std::size_t, std::size_t>> order;
  for (const auto& x : e) order.emplace_back(x.group, x.index);
  // Review comes first as a bucket, then the waiting ones by age: 50, 90 and 90 ms. The two of
  // equal age keep the order of their groups, so {0, 2} stays before {1, 0}.
  EXPECT_EQ(order, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 1}, {0, 0}, {0, 2}, {1, 0}}));

  // Buckets without entries yield no group, which is why two groups come back and not one per
  // bucket.
  auto actions = action_groups(lists, kNow);
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[0].bucket, ActionBucket::Review);
  EXPECT_EQ(actions[1].bucket, ActionBucket::Waiting);
  EXPECT_EQ(actions[1].rows.size(), 3u);
  EXPECT_EQ(actions[1].rows[0].branch, std::optional<std::string>("b"));
}

TEST(PullTree, SharedBranchesGatherWithinOneSpaceOnly) {
  std::vector<std::vector<api::PullRequestSummary>> groups(3);
  // All six are the user's own open requests without review or checks, so they share the Waiting
  // bucket and age alone decides their order.
  groups[0] = {pr(S::Open, true, false, {}, {}, kNow - 40, "fix"), pr(S::Open, true, false, {}, {}, kNow - 10, "main"),
               pr(S::Open, true, false, {}, {}, kNow - 20, "fix"), pr(S::Open, true, false, {}, {}, kNow - 30, "fix"),
               pr(S::Open, true, false, {}, {}, kNow - 5, ""), pr(S::Open, true, false, {}, {}, kNow - 6, "")};
  groups[1] = {pr(S::Open, true, false, {}, {}, kNow - 1, "fix"), pr(S::Closed, true, false)};
  groups[2] = {pr(S::Closed, true, false)};
  auto lists = ptrs(groups);
  auto nodes = space_nodes(lists, kNow);
  ASSERT_EQ(nodes.size(), 3u);
  // Sorted: "" (5), "" (6), main (10), fix (20), fix (30), fix (40).
  ASSERT_EQ(nodes[0].size(), 4u);
  EXPECT_FALSE(nodes[0][0].is_branch());
  EXPECT_EQ(nodes[0][0].rows[0].branch, std::nullopt);  // empty branches are never gathered
  EXPECT_FALSE(nodes[0][1].is_branch());
  EXPECT_EQ(nodes[0][2].rows[0].branch, std::optional<std::string>("main"));
  ASSERT_TRUE(nodes[0][3].is_branch());
  EXPECT_EQ(*nodes[0][3].branch, "fix");
  ASSERT_EQ(nodes[0][3].rows.size(), 3u);
  // Inside the gathered node the newest still comes first: index 2 is 20 ms old, index 0 is 40 ms
  // old. The indexes refer to the group's original list, not to the sorted one.
  EXPECT_EQ(nodes[0][3].rows[0].index, 2u);
  EXPECT_EQ(nodes[0][3].rows[2].index, 0u);
  // The node carries the branch name, so its rows must not repeat it.
  for (const auto& r : nodes[0][3].rows) EXPECT_EQ(r.branch, std::nullopt);
  // The same name in another space is its own row, labelled.
  ASSERT_EQ(nodes[1].size(), 1u);
  EXPECT_EQ(nodes[1][0].rows[0].branch, std::optional<std::string>("fix"));
  // A space with nothing to show keeps an empty place in the result, so that nodes[i] still
  // belongs to groups[i].
  EXPECT_TRUE(nodes[2].empty());
  // Requests are counted, not nodes: three single rows and three under "fix" make 6, although
  // there are four nodes.
  EXPECT_EQ(count_open(nodes[0], lists), 6u);
}

TEST(PullTree, OpenCountLeavesMergedOutAndSummaryCountsBuckets) {
  std::vector<std::vector<api::PullRequestSummary>> groups(1);
  // The draft shares its branch with two merged requests, so the count has to look at the rows
  // inside a gathered node and leave out the merged ones. The draft and the open request remain,
  // which makes 2.
  groups[0] = {pr(S::Merged, false, false, {}, {}, kNow - 10, "x"), pr(S::Merged, false, false, {}, {}, kNow - 20, "x"),
               pr(S::Draft, true, false, {}, {}, kNow - 30, "x"), pr(S::Open, false, true)};
  auto lists = ptrs(groups);
  auto nodes = space_nodes(lists, kNow);
  EXPECT_EQ(count_open(nodes[0], lists), 2u);
  // The two ones are the review request and the waiting draft; the final 2 is the merged pair.
  EXPECT_EQ(summary(lists, kNow), (PullSummary{1, 0, 0, 1, 0, 2}));

  std::vector<std::vector<api::PullRequestSummary>> closed(1);
  closed[0] = {pr(S::Closed, true, false)};
  // Closed requests fall in no bucket, so a list holding nothing else gives the same summary as no
  // requests.
  EXPECT_EQ(summary(ptrs(closed), kNow), (PullSummary{}));
}
