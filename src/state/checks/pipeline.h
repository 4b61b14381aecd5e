#pragma once
// The plain rules of the pipeline page: which items and batches each of its four columns shows,
// the words it derives from the hub's record, the pull request targets of a batch or of an
// issue's pull requests, and the version suggested for the next integration batch.
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/pane.h"
#include "api/records/pipeline.h"
#include "api/records/pull_request_set.h"
#include "state/forge_wording.h"
#include "state/pages.h"

namespace pipeline {

// The stages the page shows as columns, in order.
inline constexpr api::PipelineStage kColumns[] = {api::PipelineStage::Working, api::PipelineStage::Ready,
                                                  api::PipelineStage::Batch, api::PipelineStage::Main};

// The nouns of the page: GitLab's when every pull request is on GitLab, mixed when both forges
// are there, else GitHub's; the studio words in studio mode.
review_wording::ReviewWording page_wording(std::span<const api::PipelineItem> items, bool studio);

// "Progress" and "requests" in studio mode, "Shipping" and "issues" otherwise.
std::string_view page_title(bool studio);
std::string_view page_noun(bool studio);

struct ColumnContent {
  api::PipelineStage stage = api::PipelineStage::Working;
  std::vector<std::size_t> batches;  // indices into the view's batches (In batch only)
  std::vector<std::size_t> items;    // indices into the view's items, in the view's order
  std::string empty_text;            // shown after the cards when the column has no items
};
ColumnContent column(const api::PipelineView& view, api::PipelineStage stage, const review_wording::ReviewWording& wording);

// "Integrating", "Merging", "Awaiting your test", ... and "Unknown" for any other state.
std::string_view batch_state_word(std::string_view state);
// "#123" (or "!123" on GitLab), with " draft" for a draft.
std::string item_request_label(const api::PipelinePullRequest& pr);
// The batch's numbers with the page's prefix, joined by spaces.
std::string batch_numbers_label(const api::IntegrationBatch& batch, std::string_view prefix);
// "→ #15".
std::string batch_pr_label(std::uint32_t number, std::string_view prefix);
// The word of an agent's activity: "idle", "working", "blocked".
std::string_view activity_word(api::AgentActivity activity);

// One pull request page target per distinct number, in order of first appearance.
std::vector<state::page::PullRequest> batch_pull_request_targets(const std::string& space, std::span<const std::uint32_t> numbers);

// The base's last number plus one ("v1.4.9" gives "1.4.10", "2.0.3-rc1" gives "2.0.4-rc1"); "0.0.1"
// without a base or for one that is not three numbers.
std::string next_version(const std::optional<std::string>& base);

// The picked ids whose item is still in the view and Ready.
std::set<std::string> prune_picks(const std::set<std::string>& picked, const api::PipelineView& view);
// The picked Ready issue ids in the view's order.
std::vector<std::string> picked_ready(const std::set<std::string>& picked, const api::PipelineView* view);

}  // namespace pipeline
