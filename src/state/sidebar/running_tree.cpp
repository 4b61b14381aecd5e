/*
 * Flattens a listing of processes, containers and builds into entries, then arranges them into
 * nodes by space. Entries name their record by position in the listing, and nodes name their entry
 * by position in the flat list, so listing, entries and nodes must be kept and replaced together.
 * Most steps take a list of indices and return a narrower or reordered one. by_space ties them
 * together: it picks the listed entries of each group, splits them by space, lets build gather
 * compose projects, and adds the builds last.
 */
#include "state/sidebar/running_tree.h"

#include <algorithm>
#include <map>

namespace run_tree {

std::string_view group_key(RunKindGroup g) {
  // Other leaves the switch and shares the final return with any value outside the enum; the two
  // functions below do the same.
  switch (g) {
    case RunKindGroup::Servers: return "servers";
    case RunKindGroup::Builds: return "builds";
    case RunKindGroup::Containers: return "containers";
    case RunKindGroup::Other: break;
  }
  return "other";
}

std::string_view group_title(RunKindGroup g) {
  switch (g) {
    case RunKindGroup::Servers: return "Servers";
    case RunKindGroup::Builds: return "Builds";
    case RunKindGroup::Containers: return "Containers";
    case RunKindGroup::Other: break;
  }
  return "Other";
}

std::string_view group_icon(RunKindGroup g) {
  switch (g) {
    case RunKindGroup::Servers: return "terminal";
    case RunKindGroup::Builds: return "build";
    case RunKindGroup::Containers: return "container";
    case RunKindGroup::Other: break;
  }
  return "host";
}

RunNode RunNode::item(std::size_t entry, std::optional<std::string> subtitle) {
  // The tag stays at its default, Item, which leaf_ids relies on to recognise leaves.
  RunNode n;
  n.entry = entry;
  n.subtitle = std::move(subtitle);
  return n;
}

// The order produced here is the order that later steps keep unless they say otherwise.
std::vector<RunEntry> flatten(const api::RunningListing& listing, bool show_own) {
  std::vector<RunEntry> out;
  for (std::size_t s = 0; s < listing.spaces.size(); ++s) {
    const auto& space = listing.spaces[s];
    for (std::size_t i = 0; i < space.processes.size(); ++i) {
      const auto& p = space.processes[i];
      // Skipping does not shift the stored positions: if process 0 is hidden, the next one is
      // still recorded as 1, so process_of finds the right record.
      if (p.is_own() && !show_own) continue;
      out.push_back({space.space_id, std::nullopt, !p.ports.empty(), RunItemKind::Process, i, s});
    }
    for (std::size_t i = 0; i < space.containers.size(); ++i)
      out.push_back({space.space_id, space.containers[i].compose_project, false, RunItemKind::Container, i, s});
    for (std::size_t i = 0; i < space.builds.size(); ++i)
      out.push_back({space.space_id, std::nullopt, false, RunItemKind::Build, i, s});
  }
  return out;
}

std::size_t own_process_count(const api::RunningListing& listing) {
  std::size_t n = 0;
  for (const auto& space : listing.spaces)
    for (const auto& p : space.processes) n += p.is_own() ? 1 : 0;
  return n;
}

// The result points into the listing and lives only as long as its vectors stay unchanged. An
// entry whose position is past the end gives null, but a position that still exists in a different
// listing would yield whatever record is there now.
const api::RunningProcess* process_of(const api::RunningListing& l, const RunEntry& e) {
  if (e.kind != RunItemKind::Process || e.space_index >= l.spaces.size()) return nullptr;
  const auto& list = l.spaces[e.space_index].processes;
  return e.record < list.size() ? &list[e.record] : nullptr;
}

const api::RunningContainer* container_of(const api::RunningListing& l, const RunEntry& e) {
  if (e.kind != RunItemKind::Container || e.space_index >= l.spaces.size()) return nullptr;
  const auto& list = l.spaces[e.space_index].containers;
  return e.record < list.size() ? &list[e.record] : nullptr;
}

const api::RunningBuild* build_of(const api::RunningListing& l, const RunEntry& e) {
  if (e.kind != RunItemKind::Build || e.space_index >= l.spaces.size()) return nullptr;
  const auto& list = l.spaces[e.space_index].builds;
  return e.record < list.size() ? &list[e.record] : nullptr;
}

// A process counts without a lookup in the listing. Containers and builds need their record, and
// one that cannot be found counts as inactive.
bool is_active(const api::RunningListing& listing, const RunEntry& e) {
  switch (e.kind) {
    case RunItemKind::Process: return true;
    case RunItemKind::Container: {
      const auto* c = container_of(listing, e);
      return c && c->is_active();
    }
    case RunItemKind::Build: break;
  }
  const auto* b = build_of(listing, e);
  return b && !b->is_queued();
}

std::size_t count_active(const api::RunningListing& listing, const std::vector<RunEntry>& entries,
                         const std::vector<std::size_t>& indices) {
  std::size_t n = 0;
  for (auto i : indices)
    if (i < entries.size() && is_active(listing, entries[i])) ++n;
  return n;
}

// Two passes keep the given order within each half: container, process, build, process at 0 to 3
// becomes 1, 3, 0, 2.
std::vector<std::size_t> processes_first(const std::vector<RunEntry>& entries, const std::vector<std::size_t>& indices) {
  std::vector<std::size_t> out;
  out.reserve(indices.size());
  for (auto i : indices)
    if (entries[i].kind == RunItemKind::Process) out.push_back(i);
  for (auto i : indices)
    if (entries[i].kind != RunItemKind::Process) out.push_back(i);
  return out;
}

RunKindGroup kind_group(const RunEntry& e) {
  switch (e.kind) {
    // Open ports are what make a process a server; one without them lands in Other, the only way
    // into that group.
    case RunItemKind::Process: return e.has_ports ? RunKindGroup::Servers : RunKindGroup::Other;
    case RunItemKind::Build: return RunKindGroup::Builds;
    case RunItemKind::Container: break;
  }
  return RunKindGroup::Containers;
}

std::vector<std::size_t> of_kind(const std::vector<RunEntry>& entries, const std::vector<std::size_t>& indices, RunKindGroup group) {
  std::vector<std::size_t> out;
  for (auto i : indices)
    if (kind_group(entries[i]) == group) out.push_back(i);
  return out;
}

// An upper bound past the end is cut to the entry count, and a start at or beyond it gives an
// empty result. The label function is called once per index, and only whether it returns a value
// matters.
std::vector<std::size_t> visible(const std::vector<RunEntry>& entries, std::size_t from, std::size_t to,
                                 const std::function<std::optional<std::string>(const std::string&)>& label) {
  std::vector<std::size_t> out;
  for (std::size_t i = from; i < std::min(to, entries.size()); ++i)
    if (label(entries[i].space)) out.push_back(i);
  return out;
}

// The index must be within entries; there is no check.
bool is_listed(const std::vector<RunEntry>& entries, const Labels& labels, std::size_t index) {
  return labels.contains(entries[index].space);
}

std::vector<std::size_t> listed(const std::vector<RunEntry>& entries, const Labels& labels) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (is_listed(entries, labels, i)) out.push_back(i);
  return out;
}

std::vector<std::size_t> space_entries(const std::vector<RunEntry>& entries, const std::vector<std::size_t>& indices,
                                       const std::string& space_id) {
  std::vector<std::size_t> out;
  // Builds are left out because by_space collects them in a single node per group; keeping them
  // here would show them twice.
  for (auto i : indices)
    if (entries[i].space == space_id && entries[i].kind != RunItemKind::Build) out.push_back(i);
  return out;
}

std::optional<std::string> group_subtitle(const std::vector<RunEntry>& entries, const std::string& key, const Labels& labels,
                                          std::size_t index) {
  const auto& space = entries[index].space;
  // The group's own space needs no subtitle, since its rows stand directly under the group. Rows
  // from another space get that space's label, if there is one.
  if (space == key) return std::nullopt;
  if (auto it = labels.find(space); it != labels.end()) return it->second;
  return std::nullopt;
}

std::vector<RunNode> build_leaves(const std::vector<RunEntry>& entries, const std::vector<std::size_t>& indices,
                                  const std::string& key, const Labels& labels) {
  std::vector<RunNode> out;
  for (auto i : indices)
    if (entries[i].kind == RunItemKind::Build) out.push_back(RunNode::item(i, group_subtitle(entries, key, labels, i)));
  return out;
}

std::vector<RunNode> build(const std::vector<RunEntry>& entries, const std::vector<std::size_t>& indices, const Subtitle& subtitle) {
  const auto order = processes_first(entries, indices);
  using Pair = std::pair<std::string, std::string>;
  // Counting comes first because the second pass must know, on meeting a project's first
  // container, whether others follow. The space is part of the key, so equal project names in two
  // spaces stay apart.
  std::map<Pair, std::size_t> counts;
  for (auto i : order) {
    const auto& e = entries[i];
    if (e.kind == RunItemKind::Container && e.compose_project) ++counts[{e.space, *e.compose_project}];
  }
  std::vector<RunNode> out;
  std::map<Pair, std::size_t> node_at;
  for (auto i : order) {
    const auto& e = entries[i];
    // An empty subtitle function is allowed and means no subtitles. The function receives the
    // index into entries, not the position in the output.
    RunNode leaf = RunNode::item(i, subtitle ? subtitle(i) : std::nullopt);
    if (e.kind == RunItemKind::Container && e.compose_project) {
      Pair key{e.space, *e.compose_project};
      // A project with a single container stays a plain row. For process p, then containers of
      // web, db and web, the result is p, a web node with two children, then the db container.
      if (counts[key] >= 2) {
        // Stores the position the Compose node is about to take, so the push below must directly
        // follow. It is kept as an index because out may reallocate as it grows.
        auto [it, fresh] = node_at.try_emplace(key, out.size());
        if (fresh) {
          RunNode compose;
          compose.tag = RunNode::Tag::Compose;
          compose.space_id = e.space;
          compose.label = *e.compose_project;
          out.push_back(std::move(compose));
        }
        out[it->second].children.push_back(std::move(leaf));
        continue;
      }
    }
    out.push_back(std::move(leaf));
  }
  return out;
}

namespace {

// Nodes other than Item contribute only their children; the recursion follows containers of a
// project nested inside a Space node.
void collect_leaves(const std::vector<RunNode>& nodes, std::vector<std::size_t>& out) {
  for (const auto& n : nodes) {
    if (n.tag == RunNode::Tag::Item) out.push_back(n.entry);
    else collect_leaves(n.children, out);
  }
}

}  // namespace

std::vector<std::size_t> leaf_ids(const std::vector<RunNode>& nodes) {
  std::vector<std::size_t> out;
  collect_leaves(nodes, out);
  return out;
}

// Works through each group on its own, so a space named in two groups would appear in both.
std::vector<std::pair<std::size_t, std::vector<RunNode>>> by_space(const std::vector<RunEntry>& entries,
                                                                   const std::vector<RunSpaceGroup>& groups) {
  std::vector<std::pair<std::size_t, std::vector<RunNode>>> result;
  for (std::size_t p = 0; p < groups.size(); ++p) {
    const auto& group = groups[p];
    Labels labels;
    for (const auto& [id, label] : group.labels) labels[id] = label;
    const auto in_group = listed(entries, labels);
    // Groups with nothing to show are dropped, so places in the result do not match places in
    // groups; the stored position p links them.
    if (in_group.empty()) continue;
    std::vector<RunNode> nodes;
    // Walks the label pairs, not the map, because the map has no fixed order and the spaces must
    // appear in the group's order.
    for (const auto& [id, label] : group.labels) {
      const auto own = space_entries(entries, in_group, id);
      if (own.empty()) continue;
      if (id == group.key) {
        for (auto& n : build(entries, own)) nodes.push_back(std::move(n));
      } else if (own.size() == 1) {
        const std::string key = group.key;
        for (auto& n : build(entries, own, [&](std::size_t i) { return group_subtitle(entries, key, labels, i); }))
          nodes.push_back(std::move(n));
      } else {
        RunNode space;
        space.tag = RunNode::Tag::Space;
        space.space_id = id;
        space.label = label;
        // No subtitles here, since the Space node above the rows already carries the label.
        space.children = build(entries, own);
        nodes.push_back(std::move(space));
      }
    }
    // Drawn from the whole group, so builds of all its spaces share one node at the end, in
    // listing order, with subtitles naming the descendant spaces.
    auto builds = build_leaves(entries, in_group, group.key, labels);
    if (!builds.empty()) {
      RunNode node;
      node.tag = RunNode::Tag::Builds;
      node.space_id = group.key;
      node.children = std::move(builds);
      nodes.push_back(std::move(node));
    }
    result.emplace_back(p, std::move(nodes));
  }
  return result;
}

}  // namespace run_tree
