#pragma once
// Shared lookups and text rules that many views use: per-thread tables of agent rows and space
// icons, the agent relation lookup, short titles, excerpts, counts, labels, step rows, flattened
// trees, the space of a worktree and vault tree items.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "api/records/conversation.h"
#include "api/records/creator.h"
#include "api/records/icon.h"
#include "api/records/space.h"
#include "api/records/terminal.h"
#include "api/records/vault.h"
#include "result.h"

namespace agent_status {
// Replaces this thread's table of conversations by id (a later row with the same id wins).
void set_rows(const std::vector<api::ConversationSummary>& rows);
// A copy of the table's row for the id; the status builders derive an agent's status from it.
std::optional<api::ConversationSummary> row_for(std::string_view id);
}  // namespace agent_status

namespace entity_icon {
struct SpaceIconEntry {
  std::optional<api::IconAppearance> appearance;
  std::string name;
  std::shared_ptr<void> shared;  // the sidebar's per-space state under the same id
  std::uint8_t kind = 0;         // default icon when there is no appearance, 0..6
};
void cache_icons(std::vector<std::pair<std::string, SpaceIconEntry>> entries);
std::optional<SpaceIconEntry> cached_icon(std::string_view space_id);
}  // namespace entity_icon

namespace agents {
// What the relation lookup needs of a record: who created it and its parent's key.
struct PlaceRecord {
  std::optional<api::Creator> creator;
  std::optional<std::string> parent_key;
};
std::optional<std::string> place_name(std::string_view own_id, const std::optional<std::string>& reference_key,
                                      const std::map<std::string, PlaceRecord, std::less<>>& records,
                                      const std::map<std::string, std::string, std::less<>>& fallback,
                                      const std::set<std::string, std::less<>>& visible_ids);
}  // namespace agents

namespace text {
// White space collapsed, at most 60 characters, trimmed; none when empty.
std::optional<std::string> short_title(std::string_view text);
// The first non-blank line, collapsed, cut to `max` characters with "…".
std::string line_excerpt(std::string_view text, std::size_t max);
}  // namespace text

namespace format {
// 999, 1k, 1.5k, 2.5M.
std::string compact_count(double value);
}  // namespace format

namespace ui {
// The last folder segment, and " · tool" when the terminal names its tool.
std::string terminal_folder_label(const api::FreeTerminal& terminal);
}  // namespace ui

namespace step_rows {
struct Step {
  std::string text;
  std::uint8_t done = 0;
  std::uint8_t active = 0;  // lowest bit
};
struct Message {
  std::string id;
  std::string body;
  std::optional<std::string> author;
  double time = 0;
};
struct StepRow {
  struct Step {
    std::size_t index = 0;
    bool current = false;
    bool operator==(const Step&) const = default;
  };
  struct Done {
    std::vector<std::size_t> indices;
    bool operator==(const Done&) const = default;
  };
  struct Message {
    std::string id, author, excerpt;
    double time = 0;
    std::uint32_t number = 0;
    bool last = false;
    bool operator==(const Message&) const = default;
  };
  std::variant<Step, Done, Message> row;
  bool operator==(const StepRow&) const = default;
};
std::vector<StepRow> with_messages(const std::vector<Step>& steps, bool mark_current,
                                   const std::vector<Message>& messages);
}  // namespace step_rows

namespace tree {
template <class Node>
struct TreeRow {
  std::string path;
  const Node* node;
  std::uint32_t depth;
  std::size_t children;
  bool expanded;
};
// Appends the visible rows of a subtree, depth first. `name_of(node)` gives a node's name.
template <class Node, class NameOf>
void flatten_visible(const Node& node, std::string_view parent_path, std::uint32_t depth,
                     const std::map<std::string, std::vector<Node>, std::less<>>& children_by_name,
                     const std::set<std::string, std::less<>>& expanded_names, std::vector<TreeRow<Node>>& out,
                     NameOf name_of) {
  const std::string& name = name_of(node);
  std::string path = std::string(parent_path) + "/" + name;
  auto it = children_by_name.find(name);
  std::size_t count = it == children_by_name.end() ? 0 : it->second.size();
  bool expanded = count > 0 && expanded_names.count(name) > 0;
  out.push_back({path, &node, depth, count, expanded});
  if (expanded)
    for (const Node& child : it->second)
      flatten_visible(child, path, depth + 1, children_by_name, expanded_names, out, name_of);
}
}  // namespace tree

namespace spaces {
struct SpaceLabel {
  std::string id;
  std::string label;
  std::optional<std::string> branch;
  bool operator==(const SpaceLabel&) const = default;
};
void flatten_labels(const api::SpaceSummary& space, std::vector<SpaceLabel>& out);

struct WithRoot {
  const api::SpaceSummary* root;
  const api::SpaceSummary* space;
  std::optional<std::string> branch;
};
// A top-level space with the space it belongs to (a worktree's root) and its branch.
std::optional<WithRoot> find_with_root(const std::vector<api::SpaceSummary>& spaces, std::string_view id);
}  // namespace spaces

namespace errors {
// "{subject}: {error}".
corvex::Error prefixed(std::string_view subject, corvex::Error&& error);
}  // namespace errors

namespace vault {
struct VaultTreeItem {
  std::string key;
  std::string label;
  std::optional<std::vector<VaultTreeItem>> children;
  bool operator==(const VaultTreeItem&) const = default;
};
VaultTreeItem tree_root(std::string_view workspace_id, std::string_view label,
                        const std::vector<api::VaultEntry>& entries);
}  // namespace vault
