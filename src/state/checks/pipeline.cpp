/*
 * Derives what the pipeline page shows from the hub's view, without keeping state of its own. A
 * column is described by indices into the view's batches and items, so its result is meaningful
 * only together with the view it was built from. The wording chosen from the items' forges is
 * passed on to the columns for their empty texts. Picks are held as issue ids and checked against
 * the view again each time, so that a pick counts only while its item is Ready.
 */
#include "state/checks/pipeline.h"

#include <algorithm>
#include <charconv>

#include "base/unicode_text.h"

namespace pipeline {

using api::PipelineStage;

review_wording::ReviewWording page_wording(std::span<const api::PipelineItem> items, bool studio) {
  bool gitlab = false, github = false;
  for (const auto& item : items)
    if (item.pull_request) (forge::is_gitlab_url(item.pull_request->url) ? gitlab : github) = true;
  // The shared chooser reads forges from groups: one group per forge present.
  std::vector<api::PullRequestGroup> forges;
  // Only the forge of each group is filled in. Items without a pull request set neither flag, so a
  // page of such items passes an empty list.
  if (gitlab) forges.emplace_back().forge = api::Forge::GitLab;
  if (github) forges.emplace_back().forge = api::Forge::GitHub;
  return review_wording::for_forges(forges, studio);
}

std::string_view page_title(bool studio) { return studio ? "Progress" : "Shipping"; }
std::string_view page_noun(bool studio) { return studio ? "requests" : "issues"; }

ColumnContent column(const api::PipelineView& view, PipelineStage stage, const review_wording::ReviewWording& wording) {
  ColumnContent out;
  out.stage = stage;
  if (stage == PipelineStage::Batch)
    for (std::size_t i = 0; i < view.batches.size(); ++i)
      if (view.batches[i].is_in_batch_column()) out.batches.push_back(i);
  for (std::size_t i = 0; i < view.items.size(); ++i)
    if (view.items[i].stage == stage) out.items.push_back(i);
  // Depends on the items alone, so the Batch column can hold batch cards and this text at once.
  if (out.items.empty()) {
    switch (stage) {
      case PipelineStage::Working: out.empty_text = "No issue in progress."; break;
      case PipelineStage::Ready:
        out.empty_text = "Nothing ready: an issue in review with an open " + std::string(wording.noun) + " lands here.";
        break;
      case PipelineStage::Batch: out.empty_text = "No batch on its way to main."; break;
      case PipelineStage::Main: out.empty_text = "Nothing merged recently."; break;
      default: break;
    }
  }
  return out;
}

std::string_view batch_state_word(std::string_view state) {
  if (state == "integrating") return "Integrating";
  if (state == "merging") return "Merging";
  if (state == "awaiting_test") return "Awaiting your test";
  if (state == "on_main") return "On main";
  if (state == "releasing") return "Releasing";
  if (state == "released") return "Released";
  if (state == "rolled_back") return "Rolled back";
  return "Unknown";
}

std::string item_request_label(const api::PipelinePullRequest& pr) {
  std::string label = (forge::is_gitlab_url(pr.url) ? "!" : "#") + std::to_string(pr.number);
  if (pr.is_draft) label += " draft";
  return label;
}

std::string batch_numbers_label(const api::IntegrationBatch& batch, std::string_view prefix) {
  std::string out;
  // The numbers 12 and 15 with the prefix "#" give "#12 #15"; a batch without numbers gives an
  // empty label.
  for (std::uint32_t n : batch.pr_numbers) {
    if (!out.empty()) out += ' ';
    out += prefix;
    out += std::to_string(n);
  }
  return out;
}

std::string batch_pr_label(std::uint32_t number, std::string_view prefix) {
  return "→ " + std::string(prefix) + std::to_string(number);
}

std::string_view activity_word(api::AgentActivity activity) {
  switch (activity) {
    case api::AgentActivity::Working: return "working";
    case api::AgentActivity::Blocked: return "blocked";
    case api::AgentActivity::Idle: break;
  }
  return "idle";
}

std::vector<state::page::PullRequest> batch_pull_request_targets(const std::string& space, std::span<const std::uint32_t> numbers) {
  std::vector<state::page::PullRequest> out;
  // The numbers 7, 9, 7 give targets for 7 and 9: a number already in the result is passed over.
  for (std::uint32_t n : numbers)
    if (std::none_of(out.begin(), out.end(), [&](const auto& t) { return t.number == n; })) out.push_back({space, n});
  return out;
}


// Removes outer white space and leading "v"s, splits off a suffix, reads the dotted numbers and
// raises the third. Each form it cannot read leads to the same fallback.
std::string next_version(const std::optional<std::string>& base) {
  const std::string fallback = "0.0.1";
  if (!base) return fallback;
  std::string_view t = unicode_text::trim(*base);
  while (!t.empty() && t.front() == 'v') t.remove_prefix(1);
  std::string_view core = t, suffix;
  // The first dash starts the suffix, which keeps its dash and is put back unchanged: "2.0.3-rc1"
  // splits into "2.0.3" and "-rc1".
  if (auto dash = t.find('-'); dash != std::string_view::npos) {
    core = t.substr(0, dash);
    suffix = t.substr(dash);
  }
  std::vector<std::uint64_t> parts;
  while (true) {
    auto dot = core.find('.');
    std::string_view piece = core.substr(0, dot);
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
    // The number must fill the whole piece. This turns away "1..2" for its empty piece, "1.4x.2"
    // for the leftover letter, and a number too large for 64 bits.
    if (piece.empty() || ec != std::errc() || end != piece.data() + piece.size()) return fallback;
    parts.push_back(v);
    if (dot == std::string_view::npos) break;
    core.remove_prefix(dot + 1);
  }
  if (parts.size() != 3) return fallback;
  // The last number at its largest does not wrap to 0.
  if (parts[2] == UINT64_MAX) return fallback;
  return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2] + 1) + std::string(suffix);
}

// Builds a new set from the view, so ids whose issue has left the view or moved to another stage
// drop out.
std::set<std::string> prune_picks(const std::set<std::string>& picked, const api::PipelineView& view) {
  std::set<std::string> out;
  for (const auto& item : view.items)
    if (item.stage == PipelineStage::Ready && picked.contains(item.issue.id)) out.insert(item.issue.id);
  return out;
}

// Walks the view and not the set, because the set is sorted by id and would lose the page's order.
// A null view gives no ids.
std::vector<std::string> picked_ready(const std::set<std::string>& picked, const api::PipelineView* view) {
  std::vector<std::string> out;
  if (!view) return out;
  for (const auto& item : view->items)
    if (item.stage == PipelineStage::Ready && picked.contains(item.issue.id)) out.push_back(item.issue.id);
  return out;
}

}  // namespace pipeline
