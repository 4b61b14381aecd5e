/*
 * Builds pull request summaries by hand and compares the card texts derived from them at a fixed
 * time. Most card tests take the same filled-in summary, change a few fields and build the model
 * again, so a changed text can be traced to those fields. The cache test instead passes summaries
 * through remember_all and reads them back by URL, which relies on a store that outlives the
 * single call.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "state/pr_cards.h"

using namespace pr_card;

namespace {
constexpr std::int64_t kNow = 1'781'524'800'000;  // 2026-06-15 12:00 UTC
constexpr std::int64_t kSec = 1000, kDay = 86'400'000;

// Status, decision and check counts stay at their defaults, which the Example test needs for
// "Open" and for the absent checks text.
api::PullRequestSummary pr() {
  api::PullRequestSummary p;
  p.title = "Fix login";
  p.url = "https://forge.example/o/r/pull/7";
  p.number = 7;
  p.branch = "fix-login";
  p.base_branch = "main";
  p.author = "ana";
  p.updated_at = kNow - 3 * 3600 * kSec;
  return p;
}
api::PullRequestReview review(std::string who, api::ReviewVerdict v) { return {std::move(who), v}; }
}  // namespace

TEST(PrCard, TruncateChars) {
  EXPECT_EQ(truncate_chars("abcdef", 6), "abcdef");
  // The ellipsis counts towards the limit and the head gets the odd character: 6 leaves 5, split 3
  // and 2; 28 leaves 27, split 14 and 13.
  EXPECT_EQ(truncate_chars("abcdefg", 6), "abc…fg");
  EXPECT_EQ(truncate_chars("abc", 1), "…");
  EXPECT_EQ(truncate_chars("abc", 0), "");
  EXPECT_EQ(truncate_chars("ééééééé", 6), "ééé…éé");
  std::string long_name(40, 'x');
  std::string cut = truncate_chars(long_name, 28);
  EXPECT_EQ(cut, std::string(14, 'x') + "…" + std::string(13, 'x'));
}

TEST(PrCard, Example) {
  auto p = pr();
  p.review_decision = api::ReviewDecision::Approved;
  p.reviews = {review("bo", api::ReviewVerdict::Approved), review("cy", api::ReviewVerdict::Commented)};
  CardModel m = build_model(p, kNow);
  EXPECT_EQ(m.meta, "fix-login → main · ana · updated 3h ago");
  EXPECT_EQ(m.review_text, "Approved · bo");
  EXPECT_EQ(m.state_word, "Open");
  EXPECT_EQ(m.number, 7u);
  EXPECT_FALSE(m.checks_text);
}

TEST(PrCard, BranchAndMeta) {
  auto p = pr();
  p.branch = "";
  p.author.reset();
  EXPECT_FALSE(build_model(p, kNow).branch_text);
  p.updated_at = kNow - 40 * kSec;
  EXPECT_EQ(build_model(p, kNow).meta, "updated just now");
  // An update time ahead of now must not give a negative age.
  p.updated_at = kNow + 40 * kSec;
  EXPECT_EQ(build_model(p, kNow).meta, "updated just now");
  p.updated_at = kNow - 90 * kSec;
  EXPECT_EQ(build_model(p, kNow).meta, "updated 1m ago");
  ::setenv("TZ", "UTC0", 1);
  ::tzset();
  p.updated_at = kNow - 40 * kDay;
  EXPECT_EQ(build_model(p, kNow).meta, "updated May 6");
  p = pr();
  p.base_branch = "";
  EXPECT_EQ(build_model(p, kNow).branch_text, "fix-login");
  // An empty author is still an author, so its slot and both separators stay; the reset one above
  // drops them.
  p.author = "";
  EXPECT_EQ(build_model(p, kNow).meta, "fix-login ·  · updated 3h ago");
}

TEST(PrCard, ChecksAndFailures) {
  auto p = pr();
  p.check_counts = api::CheckCounts{0, 0, 0};
  EXPECT_FALSE(build_model(p, kNow).checks_text);
  p.check_counts = api::CheckCounts{3, 0, 2};
  EXPECT_EQ(build_model(p, kNow).checks_text, "✓ 3 · ◷ 2");
  p.check_counts = api::CheckCounts{0, 2, 0};
  EXPECT_EQ(build_model(p, kNow).checks_text, "✗ 2");
  // Five listed failures leave 5 - 3 = 2 in more_failing; the 2 in check_counts does not limit the
  // list.
  for (int i = 0; i < 5; ++i) p.failing_checks.push_back({"check " + std::to_string(i), std::nullopt});
  CardModel m = build_model(p, kNow);
  ASSERT_EQ(m.failing.size(), 3u);
  EXPECT_EQ(m.failing[2].name, "check 2");
  EXPECT_EQ(m.more_failing, 2u);
  EXPECT_EQ(build_model(pr(), kNow).more_failing, 0u);
}

TEST(PrCard, ReviewText) {
  auto p = pr();
  p.reviews = {review("a", api::ReviewVerdict::Approved), review("b", api::ReviewVerdict::Commented),
               review("c", api::ReviewVerdict::ChangesRequested)};
  p.review_decision = api::ReviewDecision::ChangesRequested;
  EXPECT_EQ(build_model(p, kNow).review_text, "Changes requested · a, c");
  // Without a decision the text falls back to "Commented" and names all three reviewers; with one,
  // the mere commenter b was left out.
  p.review_decision.reset();
  EXPECT_EQ(build_model(p, kNow).review_text, "Commented · a, b, c");
  p.reviews.clear();
  EXPECT_FALSE(build_model(p, kNow).review_text);
  p.review_decision = api::ReviewDecision::ReviewRequired;
  EXPECT_EQ(build_model(p, kNow).review_text, "Review required");
  p.status = api::PullRequestStatus::Merged;
  EXPECT_EQ(build_model(p, kNow).state_word, "Merged");
}

TEST(PrCard, Cache) {
  auto first = pr(), second = pr();
  second.title = "later";
  api::PullRequestGroup g1, g2;
  g1.pull_requests = {first};
  g2.pull_requests = {second};
  EXPECT_FALSE(cached(first.url));
  remember_all({g1, g2});
  EXPECT_EQ(cached(first.url)->title, "later");
  EXPECT_FALSE(cached(first.url + "/"));
  // The last call wins, even when it brings back the earlier title.
  remember_all({g1});
  EXPECT_EQ(cached(first.url)->title, "Fix login");
}
