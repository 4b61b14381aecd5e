#pragma once
// Shared lookups and text rules that many views use: per-thread tables of agent rows and space
// icons, short titles, excerpts, counts, terminal labels and the space of a worktree.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "api/records/conversation.h"
#include "api/records/icon.h"
#include "api/records/space.h"
#include "api/records/terminal.h"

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

namespace spaces {
struct WithRoot {
  const api::SpaceSummary* root;
  const api::SpaceSummary* space;
  std::optional<std::string> branch;
};
// A top-level space with the space it belongs to (a worktree's root) and its branch.
std::optional<WithRoot> find_with_root(const std::vector<api::SpaceSummary>& spaces, std::string_view id);
}  // namespace spaces

