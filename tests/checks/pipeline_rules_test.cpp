/*
 * Checks the pipeline's rules on values built by hand, with no window and no hub. Items and
 * batches go into a view, page_wording() derives the words from the items and the mode, and
 * column() combines both into what one column shows. Columns refer to items and batches by their
 * index in the view, so the expected numbers below are positions and not ids. The remaining tests
 * cover request labels, the suggested version and the upkeep of picks.
 */
#include <gtest/gtest.h>

#include "state/checks/pipeline.h"

using namespace pipeline;
using api::PipelineStage;

namespace {

// An item without a url has no pull request at all. With one, the number is 7 whatever the id, so
// two labels can differ by the forge's sign alone.
api::PipelineItem item(std::string id, PipelineStage stage, std::optional<std::string> url = std::nullopt) {
  api::PipelineItem it;
  it.issue = {id, "CX-" + id, "Issue " + id};
  it.stage = stage;
  if (url) {
    it.pull_request.emplace();
    it.pull_request->number = 7;
    it.pull_request->url = *url;
  }
  return it;
}

}  // namespace

TEST(PipelineRules, UnknownStageTextReadsAsOtherAndIsShownNowhere) {
  auto view = api::PipelineView::from_json(R"({"items": [{"issue": {"id": "1", "identifier": "CX-1", "title": "t"},
                                                          "stage": "review"}]})");
  // Stops here when the text does not parse, since the lines below dereference the view.
  ASSERT_TRUE(view) << view.error().message;
  EXPECT_EQ(view->items[0].stage, PipelineStage::Other);
  auto w = page_wording(view->items, false);
  for (PipelineStage s : kColumns) EXPECT_TRUE(column(*view, s, w).items.empty());
}

TEST(PipelineRules, WordingFollowsTheForgesAndTheMode) {
  // The item has no request, so no address tells the forge and the wording falls back to the pull
  // request's.
  std::vector<api::PipelineItem> none{item("1", PipelineStage::Ready)};
  EXPECT_EQ(page_wording(none, false).noun, "pull request");
  EXPECT_EQ(page_wording(none, false).number_prefix, "#");
  std::vector<api::PipelineItem> mixed{item("1", PipelineStage::Ready, "https://gitlab.example/o/r/-/merge_requests/3"),
                                       item("2", PipelineStage::Ready, "https://github.com/o/r/pull/4")};
  EXPECT_EQ(page_wording(mixed, false).noun, "pull or merge request");
  EXPECT_EQ(page_wording(mixed, false).number_prefix, "#");
  // An item's label follows its own address, even where the page's wording is mixed and uses "#".
  EXPECT_EQ(item_request_label(*mixed[0].pull_request), "!7");
  EXPECT_EQ(item_request_label(*mixed[1].pull_request), "#7");
  std::vector<api::PipelineItem> lab{mixed[0]};
  EXPECT_EQ(page_wording(lab, false).number_prefix, "!");
  // The mode replaces the noun but leaves the number sign to the forge.
  EXPECT_EQ(page_wording(lab, true).noun, "update to review");
  EXPECT_EQ(page_wording(lab, true).number_prefix, "!");

  api::PipelineView empty;
  EXPECT_EQ(column(empty, PipelineStage::Ready, page_wording({}, true)).empty_text,
            "Nothing ready: an issue in review with an open update to review lands here.");
  EXPECT_EQ(column(empty, PipelineStage::Ready, page_wording({}, false)).empty_text,
            "Nothing ready: an issue in review with an open pull request lands here.");
  mixed[1].pull_request->is_draft = true;
  EXPECT_EQ(item_request_label(*mixed[1].pull_request), "#7 draft");
}

TEST(PipelineRules, BatchColumnShowsActiveBatchesThenItsEmptyText) {
  api::PipelineView view;
  for (const char* state : {"on_main", "integrating", "whatever", "awaiting_test"}) {
    api::IntegrationBatch b;
    b.id = state;
    b.state = state;
    view.batches.push_back(b);
  }
  view.items = {item("1", PipelineStage::Working), item("2", PipelineStage::Main), item("3", PipelineStage::Working)};
  auto w = page_wording(view.items, false);
  auto batch = column(view, PipelineStage::Batch, w);
  // Positions 1 and 3 are integrating and awaiting_test. on_main has arrived, and a state the
  // rules do not know is left out as well.
  EXPECT_EQ(batch.batches, (std::vector<std::size_t>{1, 3}));
  // The empty text speaks for the items: this column has two batches but no item in the Batch
  // stage, so the text is still given.
  EXPECT_EQ(batch.empty_text, "No batch on its way to main.");
  auto work = column(view, PipelineStage::Working, w);
  EXPECT_EQ(work.items, (std::vector<std::size_t>{0, 2}));
  EXPECT_TRUE(work.empty_text.empty());
  EXPECT_TRUE(work.batches.empty());
  EXPECT_EQ(batch_state_word("awaiting_test"), "Awaiting your test");
  EXPECT_EQ(batch_state_word("whatever"), "Unknown");
}

TEST(PipelineRules, BatchLabelsAndTargets) {
  api::IntegrationBatch b;
  b.pr_numbers = {12, 12};
  // The label repeats a number that is listed twice, while the targets below drop repeats.
  EXPECT_EQ(batch_numbers_label(b, "#"), "#12 #12");
  EXPECT_EQ(batch_pr_label(15, "!"), "→ !15");
  std::uint32_t numbers[] = {7, 8, 7};
  auto targets = batch_pull_request_targets("s-web", numbers);
  // 7, 8, 7 gives 7 and 8: the first occurrence keeps its place.
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[0], (state::page::PullRequest{"s-web", 7}));
  EXPECT_EQ(targets[1].number, 8u);
  EXPECT_TRUE(batch_pull_request_targets("s", {}).empty());
}

TEST(PipelineRules, NextVersion) {
  struct Case {
    std::optional<std::string> base;
    const char* want;
  };
  // Blanks and any number of leading small v's are dropped, then exactly three numeric parts are
  // needed and the last goes up by one, keeping its suffix. Everything else gives 0.0.1, including
  // a capital V and a patch at the largest 64-bit value, where adding one would overflow.
  for (const Case& c : {Case{"v1.4.9", "1.4.10"}, Case{" vv2.0.3-rc1 ", "2.0.4-rc1"}, Case{"1.2", "0.0.1"}, Case{"", "0.0.1"},
                        Case{std::nullopt, "0.0.1"}, Case{"1.x.3", "0.0.1"}, Case{"1.2.3.4", "0.0.1"}, Case{"V1.2.3", "0.0.1"},
                        Case{"3.1.7", "3.1.8"}, Case{"1.2.18446744073709551615", "0.0.1"}})
    EXPECT_EQ(next_version(c.base), c.want) << c.base.value_or("(none)");
}

TEST(PipelineRules, PicksKeepOnlyReadyItemsInTheViewsOrder) {
  api::PipelineView view;
  view.items = {item("b", PipelineStage::Ready), item("a", PipelineStage::Ready), item("c", PipelineStage::Batch)};
  std::set<std::string> picked{"a", "b", "c", "gone"};
  // c is in a batch and "gone" is not in the view, so both picks go.
  EXPECT_EQ(prune_picks(picked, view), (std::set<std::string>{"a", "b"}));
  // The set would give a before b; the view lists b first, and that order wins.
  EXPECT_EQ(picked_ready(picked, &view), (std::vector<std::string>{"b", "a"}));
  EXPECT_TRUE(picked_ready(picked, nullptr).empty());
}
