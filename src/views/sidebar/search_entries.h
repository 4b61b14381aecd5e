#pragma once
// The entries of the search overlay, built once from a snapshot of the sidebar's data when the
// overlay opens, and the memory of the last general query (kept 20 s across closing and opening).
// Typing only re-ranks the entries; the overlay view draws them and the application root carries
// out the chosen action.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "api/records/conversation.h"
#include "api/records/issue.h"
#include "api/records/space.h"
#include "gui/app.h"
#include "state/palette/ranking.h"
#include "state/saved_page.h"

namespace sidebar {

namespace action {
struct OpenConversation {
  api::ConversationSummary conversation;
};
struct NewConversation {
  std::optional<std::string> space_id;
};
struct OpenDocument {
  std::string id;
};
struct OpenIssue {
  std::string id;
};
struct OpenInNewTab {
  state::SavedPage page;
};
// A registry command, by its id ("nav.home", "view.zoom-in", ...).
struct Command {
  std::string id;
};
}  // namespace action

using PaletteAction = std::variant<action::OpenConversation, action::NewConversation, action::OpenDocument,
                                   action::OpenIssue, action::OpenInNewTab, action::Command>;

struct PaletteEntry {
  PaletteAction action;
  std::string id;  // the usage history's key
  std::string label;
  std::vector<std::string> keywords;
  std::optional<std::string> subtitle;
  std::int64_t time_ms = 0;
  std::uint32_t frecency = 0;
  std::uint8_t in_scope = 1;
  std::uint8_t closed = 0;
  std::uint8_t status = 255;  // conversations: 0 blocked, 1 working, 2 idle, 3 no open terminal
  std::uint8_t group = 0;     // 0 commands and pages, 1 conversations, 2 issues, 3 documents, 4 spaces
  std::optional<std::string> trailing;
  std::optional<std::string> detail;
  std::uint8_t glyph = 0;  // 0 the icon, 1 conversation status, 2 issue status
  std::uint8_t glyph_arg = 255;
  std::uint8_t activity = 0;
  std::uint8_t finished_unseen = 0;
  std::string icon;
};

struct SearchDocument {
  std::string id;
  std::string title;
  std::string path;  // the display path
  std::int64_t updated_at = 0;
};

// What the overlay is built from: copies, so that it no longer reads the sidebar.
struct SearchSnapshot {
  std::vector<api::SpaceSummary> spaces;  // the spaces shown, children included
  std::set<std::string> space_ids;
  std::vector<api::ConversationSummary> conversations;
  std::vector<SearchDocument> documents;
  std::vector<api::IssueEntry> issues;
  std::int64_t now_ms = 0;
  bool all_workspaces = false;
};

// The registry command a command id stands for in the overlay; none for ids it does not list.
bool listed_command(std::string_view id);

// Pages (new-tab search), commands (general search), spaces, conversations, issues, documents.
std::vector<PaletteEntry> build_search_entries(const SearchSnapshot& snapshot, bool new_tab, bool studio);
palette_ranking::RankItem rank_item(const PaletteEntry& entry);

// One open overlay's data.
struct SearchOverlay {
  std::vector<PaletteEntry> entries;
  std::vector<palette_ranking::RankItem> items;
  std::vector<std::size_t> results;  // indices into entries, at most 50
  std::string query;
  bool scope_all = false;
  bool all_workspaces = false;
  bool new_tab = false;
  bool studio = false;
  std::int64_t now_ms = 0;

  // Builds the entries and, for a general search, restores a query closed less than 20 s ago.
  static SearchOverlay open(const SearchSnapshot& snapshot, bool new_tab, bool studio, gui::Instant now);
  void set_query(std::string text);
  // Closing a general search remembers its query and scope.
  void close(gui::Instant now);
};

inline constexpr auto kQueryMemory = std::chrono::seconds(20);

}  // namespace sidebar
