#pragma once
// The running section's tree: the flat list of what runs (processes, containers, builds) and the
// nodes the section draws from it, by space or by kind. Plain data and pure functions; nodes
// refer to entries by their index in the flat list.
//
//   auto entries = run_tree::flatten(listing, show_own);
//   for (auto& [position, nodes] : run_tree::by_space(entries, groups)) ...
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "api/records/running.h"

namespace run_tree {

enum class RunItemKind : std::uint8_t { Process = 0, Container = 1, Build = 2 };

struct RunEntry {
  std::string space;
  std::optional<std::string> compose_project;  // containers only
  bool has_ports = false;                      // processes only
  RunItemKind kind = RunItemKind::Process;
  std::size_t record = 0;  // the record's index in its space's list of that kind
  std::size_t space_index = 0;  // the `SpaceRunning`'s index in the listing
  bool operator==(const RunEntry&) const = default;
};

// The by-kind groups, in display order.
enum class RunKindGroup : std::uint8_t { Servers = 0, Builds = 1, Containers = 2, Other = 3 };
inline constexpr RunKindGroup kKindGroups[] = {RunKindGroup::Servers, RunKindGroup::Builds, RunKindGroup::Containers,
                                               RunKindGroup::Other};
std::string_view group_key(RunKindGroup group);    // "servers", "builds", "containers", "other"
std::string_view group_title(RunKindGroup group);  // "Servers", ...
std::string_view group_icon(RunKindGroup group);   // "terminal", "build", "container", "host"

struct RunNode {
  enum class Tag : std::uint8_t { Item = 0, Compose = 1, Space = 2, Builds = 3 };
  Tag tag = Tag::Item;
  std::size_t entry = 0;                // Item
  std::optional<std::string> subtitle;  // Item
  std::string space_id;                 // Compose, Space, Builds
  std::string label;                    // Compose: the project; Space: the space's label
  std::vector<RunNode> children;
  bool operator==(const RunNode&) const = default;

  static RunNode item(std::size_t entry, std::optional<std::string> subtitle = std::nullopt);
};

// The entries of a listing: spaces in order, each its processes (the product's own only with
// `show_own`), then its containers, then its builds.
std::vector<RunEntry> flatten(const api::RunningListing& listing, bool show_own);
// How many of the product's own processes the listing holds, whatever is shown.
std::size_t own_process_count(const api::RunningListing& listing);

// A process always; a container while running, paused or restarting; a build unless queued.
bool is_active(const api::RunningListing& listing, const RunEntry& entry);
std::size_t count_active(const api::RunningListing& listing, const std::vector<RunEntry>& entries,
                         const std::vector<std::size_t>& indices);

// The records behind an entry (null when the entry is of another kind).
const api::RunningProcess* process_of(const api::RunningListing& listing, const RunEntry& entry);
const api::RunningContainer* container_of(const api::RunningListing& listing, const RunEntry& entry);
const api::RunningBuild* build_of(const api::RunningListing& listing, const RunEntry& entry);

using Subtitle = std::function<std::optional<std::string>(std::size_t)>;
using Labels = std::unordered_map<std::string, std::string>;

std::vector<std::size_t> processes_first(const std::vector<RunEntry>& entries, const std::vector<std::size_t>& indices);
RunKindGroup kind_group(const RunEntry& entry);
std::vector<std::size_t> of_kind(const std::vector<RunEntry>& entries, const std::vector<std::size_t>& indices, RunKindGroup group);
// Indices in [from, to) whose space the label function knows.
std::vector<std::size_t> visible(const std::vector<RunEntry>& entries, std::size_t from, std::size_t to,
                                 const std::function<std::optional<std::string>(const std::string&)>& label);
bool is_listed(const std::vector<RunEntry>& entries, const Labels& labels, std::size_t index);
std::vector<std::size_t> listed(const std::vector<RunEntry>& entries, const Labels& labels);
// The non-build entries of one space among the indices.
std::vector<std::size_t> space_entries(const std::vector<RunEntry>& entries, const std::vector<std::size_t>& indices,
                                       const std::string& space_id);
std::optional<std::string> group_subtitle(const std::vector<RunEntry>& entries, const std::string& group_key,
                                          const Labels& labels, std::size_t index);
std::vector<RunNode> build_leaves(const std::vector<RunEntry>& entries, const std::vector<std::size_t>& indices,
                                  const std::string& group_key, const Labels& labels);

// Items in order (processes first); two or more containers of one compose project in one space
// gather under a Compose node standing where the first of them would stand.
std::vector<RunNode> build(const std::vector<RunEntry>& entries, const std::vector<std::size_t>& indices,
                           const Subtitle& subtitle = {});
// The entry indices of all Item nodes, depth first.
std::vector<std::size_t> leaf_ids(const std::vector<RunNode>& nodes);

// One top-level space with (space id, label) of itself and its descendants, itself first.
struct RunSpaceGroup {
  std::string key;
  std::vector<std::pair<std::string, std::string>> labels;
};
// By space: per group that runs anything, its position in `groups` and its nodes: the top-level
// space's rows, a row or a Space node per descendant, then one Builds node.
std::vector<std::pair<std::size_t, std::vector<RunNode>>> by_space(const std::vector<RunEntry>& entries,
                                                                   const std::vector<RunSpaceGroup>& groups);

}  // namespace run_tree
