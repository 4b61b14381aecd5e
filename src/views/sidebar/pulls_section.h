#pragma once
// The sidebar's pull-request section: a sort toggle and a refresh button, the row of the listing
// page with what needs the user, and the tree by action or by space, each pull request a shared
// pull-request row that unfolds into its detail rows (failing checks, reviews, agents, issues).
// It fetches nothing but the explicit refresh and the silent reload.
//
//   scroll.child(sidebar::pulls::render_section(sidebar, window, cx));
//   sidebar::pulls::refresh_all(sidebar, /*explicit*/ false, cx);   // after something changed them
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "api/records/issue.h"
#include "api/records/pull_request.h"
#include "gui/window.h"
#include "state/sidebar/pull_tree.h"
#include "views/sidebar/state.h"

namespace sidebar::pulls {

// A shown space and the loaded group of its pull requests.
struct ShownGroup {
  const api::SpaceSummary* space = nullptr;
  const api::PullRequestGroup* group = nullptr;
};

// The spaces in the sidebar's order that have a group in the loaded feed (the first group of the
// space's id); empty while the feed has not loaded.
std::vector<ShownGroup> shown_groups(const Sidebar& sidebar);
// The per-bucket counts of the shown groups; none while the feed is loading or failed.
std::optional<pull_tree::PullSummary> workspace_summary(const Sidebar& sidebar);

// ---- detail rows
struct ReviewDetail {
  api::ReviewVerdict verdict = api::ReviewVerdict::Commented;
  std::string author;
};
using PullDetail = std::variant<const api::FailingCheck*, ReviewDetail, const api::ConversationSummary*, const api::IssueEntry*>;

using SpaceIdSet = std::unordered_set<std::string>;

// Built once per render and shared by every row.
struct PullDetailContext {
  std::vector<ShownGroup> groups;
  std::vector<SpaceIdSet> space_ids;  // per group: its space and every space below it
  const std::vector<api::ConversationSummary>* conversations = nullptr;
  std::vector<const api::IssueEntry*> issues;  // flattened in feed order; none before the feed loaded
  std::vector<const api::SpaceSummary*> spaces;  // the shown spaces, in the sidebar's order
};

void collect_space_ids(SpaceIdSet& set, const api::SpaceSummary& space);
std::vector<SpaceIdSet> space_id_sets(const std::vector<ShownGroup>& groups);
PullDetailContext detail_context(const Sidebar& sidebar);

// Failing checks, reviews (changes requested, approved, commented), the agents working on it and
// the issues linked to it, in that order.
std::vector<PullDetail> detail_items(const api::PullRequestSummary& pr, const SpaceIdSet& space_ids,
                                     const PullDetailContext& context);
// The address a failing check's "Open in browser" opens: only a web page (http or https), never a
// file or another scheme's handler, since the address comes from the hub.
std::optional<std::string> check_browser_url(const api::FailingCheck& check);
// The row "pr-detail.{url}.{n}" of one item.
gui::AnyElement detail_row(Sidebar& sidebar, const api::PullRequestSummary& pr, const std::string& space_id, std::size_t n,
                           const PullDetail& item, gui::Context<Sidebar>& cx);

// ---- the section
// (the key to toggle, open): a group open at first is folded while its key is in the folded set;
// one closed at first is open while "open:{key}" is.
std::pair<std::string, bool> row_fold_state(const Sidebar& sidebar, const std::string& key, bool open_at_first);

// "{prefix}could not refresh {noun} ({error})" in the danger colour.
gui::AnyElement group_error_line(const api::SpaceSummary* space_for_prefix, const api::PullRequestGroup& group);

gui::AnyElement render_section(Sidebar& sidebar, gui::Window& window, gui::Context<Sidebar>& cx);

// Asks the hub for the pull requests of the sidebar's scope: explicit (the refresh button) makes
// the hub fetch the forges again and shows a failure; silent reloads and drops a failure.
void refresh_all(Sidebar& sidebar, bool explicit_refresh, gui::Context<Sidebar>& cx);
// Applies a refresh's answer, unless the sidebar's scope moved since it started.
void apply_refresh(Sidebar& sidebar, api::Result<std::vector<api::PullRequestGroup>> result, bool explicit_refresh,
                   const FeedScope& scope_at_start, gui::Context<Sidebar>& cx);

// The refresh button's tooltip for the oldest `refreshedAt` of the groups (none unless every
// group has one).
std::string refresh_tooltip(const std::vector<api::PullRequestGroup>* groups, std::string_view nouns, std::int64_t now_ms);

}  // namespace sidebar::pulls
