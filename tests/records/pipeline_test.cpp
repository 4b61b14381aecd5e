/*
 * Reads the pipeline view, a list of work items and a list of integration batches, and checks the
 * labels and column answers derived from them. Both lists may be left out, while inside an item or
 * batch certain fields are required. An unknown stage or batch state is tolerated, but an unknown
 * checks result is an error. The failure table runs on text alone and compares exact messages.
 */
#include "api/records/variant.h"
#include "api/records/pipeline.h"
#include "../support/records.h"

namespace {
using namespace api;
using namespace records_test;

// A complete issue to splice into larger texts, so that an error there can't come from the issue.
constexpr const char* kIssue = R"({"id": "i1", "identifier": "CX-1", "title": "Do it"})";

// Wraps the members in a view with a single item. The comma after the issue is fixed, so empty
// members would make the JSON invalid.
std::string item_with(std::string_view members) {
  return std::string(R"({"items": [{"issue": )") + kIssue + ", " + std::string(members) + "}]}";
}

TEST(PipelineView, ItemsStagesAndPullRequests) {
  EXPECT_EQ(read_text_ok<PipelineView>("{}"), PipelineView{});
  EXPECT_EQ(read_text_ok<PipelineView>("[]"), PipelineView{});
  // The inner array is an empty list of items, and the list of batches is simply missing.
  EXPECT_EQ(read_text_ok<PipelineView>("[[]]"), PipelineView{});

  // The three items cover the object form, an issue given as an array, and an item given wholly as
  // an array. The last one writes its stage as `{"ready": null}`, a map of the variant name to
  // null, which must read the same as the plain string.
  auto view = read_text_ok<PipelineView>(std::string(R"({"items": [
      {"issue": )") + kIssue + R"(, "stage": "ready", "waiting": "review", "branch": "cx-1",
       "pullRequest": {"number": 4, "url": "u", "state": "OPEN"}, "conversationId": "c", "batchId": null},
      {"issue": ["i2", "CX-2", "Two"], "stage": "shipped", "pullRequest": null},
      [["i3", "CX-3", "Three"], {"ready": null}]],
    "batches": []})");
  ASSERT_EQ(view.items.size(), 3u);
  const auto& ready = view.items[0];
  EXPECT_EQ(ready.stage, PipelineStage::Ready);
  EXPECT_EQ(ready.waiting, "review");
  ASSERT_TRUE(ready.pull_request);
  // The pull request gave neither `isDraft` nor `checks`. The first falls back to false and the
  // second stays empty, which has a label of its own.
  EXPECT_FALSE(ready.pull_request->is_draft);
  EXPECT_FALSE(ready.pull_request->checks);
  EXPECT_EQ(ready.pull_request->checks_label(), "no checks");
  EXPECT_FALSE(ready.batch_id);
  // `shipped` is no known stage, and the item is kept under Other rather than making the whole
  // view fail.
  EXPECT_EQ(view.items[1].stage, PipelineStage::Other);
  EXPECT_FALSE(view.items[1].pull_request);
  EXPECT_EQ(view.items[2].stage, PipelineStage::Ready);
  // The array ended after the stage, so the remaining fields take their defaults.
  EXPECT_FALSE(view.items[2].waiting || view.items[2].branch || view.items[2].conversation_id);

  // `state` is free text and isn't matched against a list. A null `checks` counts as absent, so
  // the shorter array below gives an equal record.
  auto pr = read_text_ok<PipelinePullRequest>(R"({"number": 1, "url": "u", "state": "any words", "checks": null})");
  EXPECT_FALSE(pr.checks);
  EXPECT_EQ(read_text_ok<PipelinePullRequest>(R"([1, "u", "any words"])"), pr);
  pr = read_text_ok<PipelinePullRequest>(R"([1, "u", "s", true, "failing"])");
  EXPECT_TRUE(pr.is_draft);
  EXPECT_EQ(pr.checks_label(), "checks failing");
  // The label is worked out from the field at each call, so changing checks is enough to change
  // it.
  pr.checks = ChecksState::Passing;
  EXPECT_EQ(pr.checks_label(), "checks ok");
  pr.checks = ChecksState::Pending;
  EXPECT_EQ(pr.checks_label(), "checks running");

  const std::pair<PipelineStage, const char*> labels[] = {
      {PipelineStage::Working, "In work"}, {PipelineStage::Ready, "Ready"}, {PipelineStage::Batch, "In batch"},
      {PipelineStage::Main, "On main"},    {PipelineStage::Released, "Released"}, {PipelineStage::Other, "Other"}};
  for (const auto& [stage, label] : labels) EXPECT_EQ(stage_label(stage), label);
  EXPECT_EQ(wire_name(PipelineStage::Main), "main");
  EXPECT_EQ(wire_name(PipelineStage::Other), "");
  // match_variant succeeds here with Other, which is why the result can be dereferenced without a
  // check.
  EXPECT_EQ(*match_variant<PipelineStage>("later"), PipelineStage::Other);
  EXPECT_EQ(*match_variant<PipelineStage>("batch"), PipelineStage::Batch);
}

TEST(PipelineView, Batches) {
  // The first batch has just its four required keys. The second is the array form with all eight
  // elements, where the state comes last and so can't be left out.
  auto view = read_text_ok<PipelineView>(R"({"batches": [{"id": "b", "version": "1.2", "branch": "rel", "state": "awaiting_test"},
      ["b2", "s", "1.3", "rel2", [4, 5], "c", 9, "someday"]]})");
  ASSERT_EQ(view.batches.size(), 2u);
  const auto& bare = view.batches[0];
  EXPECT_EQ(bare.space_id, "");
  EXPECT_TRUE(bare.pr_numbers.empty());
  EXPECT_FALSE(bare.agent_conversation_id || bare.batch_pr);
  EXPECT_TRUE(bare.is_in_batch_column());
  const auto& full = view.batches[1];
  EXPECT_EQ(full.pr_numbers, (std::vector<std::uint32_t>{4, 5}));
  EXPECT_EQ(full.batch_pr, 9u);
  // The state is held as text, so `someday` reads without error; it is then neither known nor in
  // the batch column.
  EXPECT_FALSE(full.is_known_state());
  EXPECT_FALSE(full.is_in_batch_column());
  // Only the state is varied, as neither answer needs the other fields filled in.
  IntegrationBatch b;
  for (const char* s : {"integrating", "merging", "awaiting_test"}) {
    b.state = s;
    EXPECT_TRUE(b.is_in_batch_column() && b.is_known_state()) << s;
  }
  // These states are known too, but lie outside the batch column, so the two answers must not be
  // merged into one.
  for (const char* s : {"on_main", "releasing", "released", "rolled_back"}) {
    b.state = s;
    EXPECT_TRUE(!b.is_in_batch_column() && b.is_known_state()) << s;
  }
}

TEST(PipelineView, Failures) {
  // A list may be missing but not null, and the same holds for `isDraft`, `spaceId` and
  // `prNumbers`. A stage that is neither a string nor a map fails with `expected value`, before
  // any name is matched. An item given as an array with only an issue reports length 1, the index
  // of the missing stage. In the last row the view has taken its two lists, and the third element
  // is left over as trailing characters.
  const std::string cases[][2] = {
      {R"({"items": null})", "invalid type: null, expected a sequence"},
      {R"({"batches": null})", "invalid type: null, expected a sequence"},
      {R"({"items": [{"stage": "ready"}]})", "missing field `issue`"},
      {R"({"items": [{"issue": null, "stage": "ready"}]})", "invalid type: null, expected struct PipelineIssue"},
      {std::string(R"({"items": [{"issue": )") + kIssue + "}]}", "missing field `stage`"},
      {R"({"items": [{"issue": {}, "stage": "ready"}]})", "missing field `id`"},
      {item_with(R"("stage": null)"), "expected value"},
      {item_with(R"("stage": 3)"), "expected value"},
      {item_with(R"("stage": ["ready"])"), "expected value"},
      {item_with(R"("stage": "x", "pullRequest": {"number": 1, "url": "u"})"), "missing field `state`"},
      {item_with(R"("stage": "x", "pullRequest": {"number": 1, "url": "u", "state": "s", "checks": "success"})"),
       "unknown variant `success`, expected one of `passing`, `failing`, `pending`"},
      {item_with(R"("stage": "x", "pullRequest": {"number": 1, "url": "u", "state": "s", "isDraft": null})"),
       "invalid type: null, expected a boolean"},
      {item_with(R"("stage": "x", "pullRequest": {"number": -1, "url": "u", "state": "s"})"),
       "invalid value: integer `-1`, expected u32"},
      {item_with(R"("stage": "x", "pullRequest": [1, "u"])"), "invalid length 2, expected struct PipelinePullRequest with 5 elements"},
      {R"({"items": [[["i", "I", "t"]]]})", "invalid length 1, expected struct PipelineItem with 7 elements"},
      {R"({"items": [{"issue": ["i", "I"], "stage": "ready"}]})", "invalid length 2, expected struct PipelineIssue with 3 elements"},
      {R"({"batches": [{"id": "b", "version": "v", "branch": "r"}]})", "missing field `state`"},
      {R"({"batches": [{"version": "v"}]})", "missing field `id`"},
      {R"({"batches": [{"id": "b", "spaceId": null, "version": "v", "branch": "r", "state": "s"}]})",
       "invalid type: null, expected a string"},
      {R"({"batches": [{"id": "b", "prNumbers": null, "version": "v", "branch": "r", "state": "s"}]})",
       "invalid type: null, expected a sequence"},
      {R"({"batches": [{"id": "b", "prNumbers": [1.5], "version": "v", "branch": "r", "state": "s"}]})",
       "invalid type: floating point `1.5`, expected u32"},
      {R"({"batches": [{"id": "b", "batchPr": 4294967296, "version": "v", "branch": "r", "state": "s"}]})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"batches": [["b", "", "v", "r", [], null, null]]})", "invalid length 7, expected struct IntegrationBatch with 8 elements"},
      {R"([[], [], 3])", "trailing characters"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_error<PipelineView>(c[0]), c[1]) << c[0];
}

}  // namespace
