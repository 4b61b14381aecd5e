#pragma once
// What the pull-request section sorts the shown workspace's open work into: an action bucket per
// pull request, the by-action and by-space trees (pull requests of one space sharing a head
// branch gathered under it), open counts and the six-number summary. Pure functions of the loaded
// groups; rows refer to pull requests by (group index, index within the group), never by copy.
//
//   auto groups = ...;  // the shown groups' pull-request lists, in the sidebar's space order
//   for (const auto& g : pull_tree::action_groups(groups, now_ms)) ...
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/pull_request.h"

namespace pull_tree {

enum class ActionBucket : std::uint8_t { Review = 0, Attention = 1, Ready = 2, Waiting = 3, Others = 4, Merged = 5 };
inline constexpr std::size_t kBuckets = 6;

std::string_view bucket_key(ActionBucket b);    // "review", "attention", …
std::string_view bucket_label(ActionBucket b);  // "Needs your review", …
std::string_view bucket_hint(ActionBucket b);

// A merged pull request stays listed this long after its last update (the bound is included).
inline constexpr std::int64_t kMergedWindowMs = 604'800'000;

// The pull-request lists of the shown groups, in group order.
using Lists = std::span<const std::vector<api::PullRequestSummary>* const>;

struct PullEntry {
  std::size_t group = 0;
  std::size_t index = 0;
  ActionBucket bucket = ActionBucket::Review;
  bool operator==(const PullEntry&) const = default;
};

struct PullRow {
  std::optional<std::string> branch;  // the head branch label; none inside a branch node or for an empty branch
  std::size_t group = 0;
  std::size_t index = 0;
  ActionBucket bucket = ActionBucket::Review;
  bool operator==(const PullRow&) const = default;
};

struct ActionGroup {
  ActionBucket bucket = ActionBucket::Review;
  std::vector<PullRow> rows;  // never empty
};

// A row node (one pull request with its branch label) or a branch node (two or more rows).
struct PullNode {
  std::optional<std::string> branch;  // set for a branch node
  std::vector<PullRow> rows;          // one for a row node
  bool is_branch() const { return branch.has_value(); }
};

using PullSummary = std::array<std::uint32_t, kBuckets>;

// Whether any pull request is marked `mine` or `reviewRequested`; without one, every open or
// draft pull request counts as the user's own.
bool anyone_marked(Lists lists);

// The bucket of one pull request; none when it is left out (closed, or merged too long ago).
std::optional<ActionBucket> bucket_of(const api::PullRequestSummary& pr, std::int64_t now_ms, bool anyone_marked);

// Every kept pull request, sorted by bucket, then newest `updatedAt`; ties keep group, then hub order.
std::vector<PullEntry> entries(Lists lists, std::int64_t now_ms);
void sort_entries(std::vector<PullEntry>& entries, Lists lists);

std::vector<ActionGroup> action_groups(Lists lists, std::int64_t now_ms);
// One node list per shown group, in group order (a list may be empty).
std::vector<std::vector<PullNode>> space_nodes(Lists lists, std::int64_t now_ms);
// The node lists of the groups in [first, last) from the sorted entries.
std::vector<std::vector<PullNode>> group_by_name(const std::vector<PullEntry>& sorted, Lists lists, std::size_t first,
                                                 std::size_t last);
// The open and draft pull requests of a node list.
std::size_t count_open(const std::vector<PullNode>& nodes, Lists lists);
// The kept pull requests counted per bucket.
PullSummary summary(Lists lists, std::int64_t now_ms);

// Milliseconds since the Unix epoch by the wall clock; 0 before the epoch.
std::int64_t wall_now_ms();

}  // namespace pull_tree
