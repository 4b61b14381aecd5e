/*
 * Turns the loaded pull-request lists into sorted, bucketed rows that point back into those lists
 * by position. bucket_of decides where a pull request goes or whether it is dropped; entries runs
 * it over all lists and sorts the result, and both action_groups and space_nodes build on that one
 * order. summary applies the same rule without sorting, so its counts add up to the number of
 * entries. Positions hold only for the lists they were made from, so the same unchanged lists must
 * be passed to each later step.
 */
#include "state/sidebar/pull_tree.h"

#include <algorithm>
#include <chrono>
#include <unordered_map>

namespace pull_tree {

namespace {

using S = api::PullRequestStatus;

bool live(const api::PullRequestSummary& pr) { return pr.status == S::Open || pr.status == S::Draft; }

// Does no bounds check: group and index must come from entries built on these same lists.
const api::PullRequestSummary& at(Lists lists, std::size_t group, std::size_t index) { return (*lists[group])[index]; }

}  // namespace

std::string_view bucket_key(ActionBucket b) {
  // Indexed by the enum's numeric value, so the order here must follow ActionBucket, as in the two
  // tables below.
  static constexpr std::string_view keys[] = {"review", "attention", "ready", "waiting", "others", "merged"};
  return keys[static_cast<std::size_t>(b)];
}

std::string_view bucket_label(ActionBucket b) {
  static constexpr std::string_view labels[] = {"Needs your review", "Changes requested or failing", "Ready to merge",
                                                "Waiting", "Others' open", "Merged this week"};
  return labels[static_cast<std::size_t>(b)];
}

std::string_view bucket_hint(ActionBucket b) {
  static constexpr std::string_view hints[] = {"Someone asked you to review these",
                                               "Yours, with changes requested or checks failing",
                                               "Yours, approved with checks passing",
                                               "Yours, waiting for a review, for checks, or still a draft",
                                               "Open, not yours and not waiting for your review",
                                               "Merged in the last 7 days"};
  return hints[static_cast<std::size_t>(b)];
}

// Looks at closed and merged pull requests too, so a single old marked one is enough to turn
// marking on for all lists.
bool anyone_marked(Lists lists) {
  for (const auto* list : lists)
    for (const auto& pr : *list)
      if (pr.mine || pr.review_requested) return true;
  return false;
}

// The checks run from strongest to weakest and the first match wins, so their order is part of the
// rule.
std::optional<ActionBucket> bucket_of(const api::PullRequestSummary& pr, std::int64_t now_ms, bool marked) {
  if (pr.status == S::Merged) {
    // An update time later than now_ms gives a negative age and is kept. An age of exactly
    // 604,800,000 ms (7 days) is still in; one millisecond more is out.
    if (now_ms - pr.updated_at <= kMergedWindowMs) return ActionBucket::Merged;
    return std::nullopt;
  }
  if (pr.status == S::Closed) return std::nullopt;
  const bool draft = pr.status == S::Draft;
  // Without any marks each open pull request takes this path, so Review and Others stay empty. One
  // that is both mine and review-requested is also handled here, not as Review.
  if (pr.mine || !marked) {
    if (pr.review_decision == api::ReviewDecision::ChangesRequested) return ActionBucket::Attention;
    if (pr.checks == api::ChecksState::Failing) return ActionBucket::Attention;
    // Comes after the two Attention tests, so a draft with failing checks shows as Attention, not
    // Waiting.
    if (draft || pr.review_decision == api::ReviewDecision::ReviewRequired || pr.checks == api::ChecksState::Pending)
      return ActionBucket::Waiting;
    // With neither a decision nor checks nothing speaks for merging yet; having just one of them,
    // if not caught above, is enough for Ready.
    if (!pr.review_decision && !pr.checks) return ActionBucket::Waiting;
    return ActionBucket::Ready;
  }
  // Tested before review_requested, so someone else's draft stays out of Review even when a review
  // was asked for.
  if (draft) return ActionBucket::Others;
  if (pr.review_requested) return ActionBucket::Review;
  return ActionBucket::Others;
}

void sort_entries(std::vector<PullEntry>& list, Lists lists) {
  // Stability makes ties predictable: equal bucket and time keep the order in which entries pushed
  // them, by group and then index.
  std::stable_sort(list.begin(), list.end(), [&](const PullEntry& a, const PullEntry& b) {
    if (a.bucket != b.bucket) return a.bucket < b.bucket;
    return at(lists, a.group, a.index).updated_at > at(lists, b.group, b.index).updated_at;
  });
}

std::vector<PullEntry> entries(Lists lists, std::int64_t now_ms) {
  // Computed once over all lists, since a mark in one group changes how pull requests in the
  // others are bucketed.
  const bool marked = anyone_marked(lists);
  std::vector<PullEntry> out;
  for (std::size_t g = 0; g < lists.size(); ++g)
    for (std::size_t i = 0; i < lists[g]->size(); ++i)
      if (auto b = bucket_of((*lists[g])[i], now_ms, marked)) out.push_back({g, i, *b});
  sort_entries(out, lists);
  return out;
}

std::vector<ActionGroup> action_groups(Lists lists, std::int64_t now_ms) {
  std::vector<ActionGroup> groups(kBuckets);
  // Each bucket sits at its own number while rows are added, which lets the loop below index by
  // bucket. Empty groups may go only after that, because erasing shifts positions.
  for (std::size_t b = 0; b < kBuckets; ++b) groups[b].bucket = static_cast<ActionBucket>(b);
  for (const PullEntry& e : entries(lists, now_ms)) {
    const auto& pr = at(lists, e.group, e.index);
    std::optional<std::string> label;
    if (!pr.branch.empty()) label = pr.branch;
    groups[static_cast<std::size_t>(e.bucket)].rows.push_back({std::move(label), e.group, e.index, e.bucket});
  }
  std::erase_if(groups, [](const ActionGroup& g) { return g.rows.empty(); });
  return groups;
}

// Builds one node list per group in the clamped range, keeping the sorted order inside each. With
// 3 lists, first 1 and last 9, last becomes 3 and two lists come back.
std::vector<std::vector<PullNode>> group_by_name(const std::vector<PullEntry>& sorted, Lists lists, std::size_t first,
                                                 std::size_t last) {
  std::vector<std::vector<PullNode>> out;
  last = std::min(last, lists.size());
  if (first >= last) return out;
  // One pass splits the sorted entries by group, keeping their order.
  std::vector<std::vector<const PullEntry*>> per_group(last - first);
  for (const PullEntry& e : sorted)
    if (e.group >= first && e.group < last) per_group[e.group - first].push_back(&e);
  for (const auto& mine : per_group) {
    // The keys view the branch strings inside the lists, so nothing is copied. Only kept entries
    // are counted: a closed pull request does not turn its branch into a branch node.
    std::unordered_map<std::string_view, std::size_t> counts;
    for (const PullEntry* e : mine) ++counts[at(lists, e->group, e->index).branch];
    std::unordered_map<std::string_view, std::size_t> node_of;  // branch name -> its node
    std::vector<PullNode> nodes;
    for (const PullEntry* ep : mine) {
      const PullEntry& e = *ep;
      const std::string& name = at(lists, e.group, e.index).branch;
      PullRow row{std::nullopt, e.group, e.index, e.bucket};
      // Pull requests without a branch name are unrelated to each other, so they stay single rows
      // although they share the empty key in counts.
      if (name.empty()) {
        nodes.push_back({std::nullopt, {row}});
      } else if (counts[name] == 1) {
        row.branch = name;
        nodes.push_back({std::nullopt, {row}});
      } else if (auto it = node_of.find(name); it != node_of.end()) {
        nodes[it->second].rows.push_back(row);
      } else {
        // Taken before the push, so it is the index the new node will get. An index stays valid
        // when nodes grows, where a pointer might not.
        node_of.emplace(name, nodes.size());
        nodes.push_back({name, {row}});
      }
    }
    out.push_back(std::move(nodes));
  }
  return out;
}

std::vector<std::vector<PullNode>> space_nodes(Lists lists, std::int64_t now_ms) {
  return group_by_name(entries(lists, now_ms), lists, 0, lists.size());
}

// Merged rows are in the nodes as well, so this can be lower than the number of rows.
std::size_t count_open(const std::vector<PullNode>& nodes, Lists lists) {
  std::size_t n = 0;
  for (const PullNode& node : nodes)
    for (const PullRow& r : node.rows)
      if (live(at(lists, r.group, r.index))) ++n;
  return n;
}

PullSummary summary(Lists lists, std::int64_t now_ms) {
  PullSummary out{};
  const bool marked = anyone_marked(lists);
  for (const auto* list : lists)
    for (const auto& pr : *list)
      if (auto b = bucket_of(pr, now_ms, marked)) ++out[static_cast<std::size_t>(*b)];
  return out;
}

std::int64_t wall_now_ms() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // Clamped so that a clock set before 1970 cannot give a negative time.
  return ms < 0 ? 0 : ms;
}

}  // namespace pull_tree
