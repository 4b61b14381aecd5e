/*
 * Checks that card_rows gives one row per reference in the given order, repeated URLs included,
 * with a model only where the cache filled by remember_all knows the pull request.
 */
#include <gtest/gtest.h>

#include "state/pr_cards.h"

using namespace pr_card;

namespace {

constexpr std::int64_t kNow = 1'781'524'800'000;
constexpr std::int64_t kHour = 3'600'000;

TEST(PrCardRows, KeepOrderCopyEachReferenceAndTakeModelsFromTheCache) {
  api::PullRequestSummary known;
  known.title = "Cache rows";
  known.url = "https://forge.example/o/r/pull/11";
  known.number = 11;
  known.updated_at = kNow - 2 * kHour;
  api::PullRequestGroup g;
  g.pull_requests = {known};
  remember_all({g});

  std::vector<CardRef> refs = {
      {"https://forge.example/o/r/pull/12", "CLOSED", 12, true},
      {known.url, "OPEN", 11, false},
      {"https://forge.example/o/r/pull/12", "MERGED", 4'000'000'000u, false},
  };
  auto rows = card_rows(refs, kNow);
  ASSERT_EQ(rows.size(), 3u);
  for (std::size_t i = 0; i < refs.size(); ++i) EXPECT_EQ(rows[i].entry, refs[i]) << i;
  // Rows 0 and 2 share a URL that was never remembered, so neither has a model.
  EXPECT_FALSE(rows[0].model);
  EXPECT_FALSE(rows[2].model);
  ASSERT_TRUE(rows[1].model);
  EXPECT_EQ(rows[1].model->title, "Cache rows");
  EXPECT_EQ(rows[1].model->meta, "updated 2h ago");  // built at the given time
  // The age follows the time passed in, not the first call: 2 + 24 = 26 hours, shown as 1d.
  EXPECT_EQ(card_rows(refs, kNow + 24 * kHour)[1].model->meta, "updated 1d ago");
  EXPECT_TRUE(card_rows({}, kNow).empty());
}

}  // namespace
