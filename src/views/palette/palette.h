#pragma once
// The command palette: a floating search over pages, registry commands, spaces, conversations,
// issues and documents. It is given a snapshot of what the sidebar has loaded, builds its entries
// once, ranks them on every change of the query or the scope, and reports the choice to the
// application root, which closes it and carries the choice out.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "state/workbench/titles.h"
#include "api/records/conversation.h"
#include "api/records/issue.h"
#include "api/records/space.h"
#include "gui/window.h"
#include "kit/text_editor.h"
#include "state/palette/ranking.h"
#include "state/saved_page.h"

namespace palette {

namespace target {
struct NewConversation {
  std::optional<std::string> space;
  bool operator==(const NewConversation&) const = default;
};
#define CORVEX_PALETTE_UNIT(Name) \
  struct Name {                   \
    bool operator==(const Name&) const = default; \
  }
CORVEX_PALETTE_UNIT(Home);
CORVEX_PALETTE_UNIT(Graph);
CORVEX_PALETTE_UNIT(NewSpace);
CORVEX_PALETTE_UNIT(NewSpaceFromFolder);
CORVEX_PALETTE_UNIT(NewTerminal);
CORVEX_PALETTE_UNIT(NewGroup);
CORVEX_PALETTE_UNIT(NewDocument);
CORVEX_PALETTE_UNIT(NewIssue);
CORVEX_PALETTE_UNIT(Issues);
CORVEX_PALETTE_UNIT(Settings);
CORVEX_PALETTE_UNIT(Shortcuts);
CORVEX_PALETTE_UNIT(ReopenClosedTab);
CORVEX_PALETTE_UNIT(CloseAppTab);
CORVEX_PALETTE_UNIT(NextAppTab);
CORVEX_PALETTE_UNIT(PreviousAppTab);
CORVEX_PALETTE_UNIT(NewAppTab);
#undef CORVEX_PALETTE_UNIT
struct OpenConversation {
  api::ConversationSummary conversation;
  bool operator==(const OpenConversation&) const = default;
};
struct OpenDocument {
  std::string id;
  bool operator==(const OpenDocument&) const = default;
};
struct OpenIssue {
  std::string id;
  bool operator==(const OpenIssue&) const = default;
};
struct Zoom {
  std::uint8_t direction = 0;  // 0 in, 1 out, 2 back to 100 %
  bool operator==(const Zoom&) const = default;
};
struct OpenInNewTab {
  state::SavedPage page;
  bool operator==(const OpenInNewTab&) const = default;
};
}  // namespace target

// What choosing an entry, or running a registry command, asks of the application root.
using PaletteTarget =
    std::variant<target::NewConversation, target::Home, target::Graph, target::NewSpace, target::NewSpaceFromFolder,
                 target::NewTerminal, target::NewGroup, target::OpenConversation, target::OpenDocument,
                 target::NewDocument, target::NewIssue, target::Issues, target::OpenIssue, target::Settings,
                 target::Shortcuts, target::Zoom, target::ReopenClosedTab, target::CloseAppTab, target::NextAppTab,
                 target::PreviousAppTab, target::NewAppTab, target::OpenInNewTab>;

// The target of a registry command id; none for an id without one ("app.palette").
std::optional<PaletteTarget> command_target(std::string_view command_id);

// A document as the sidebar lists it: its display path joins folder names with " / ".
struct DocumentItem {
  std::string id;
  std::string title;
  std::string path;
  std::int64_t time = 0;
};

// The snapshot the application root hands over when it opens the palette.
struct PaletteData {
  std::vector<api::SpaceSummary> spaces;  // every space shown, children included, flat
  std::vector<api::ConversationSummary> conversations;
  std::vector<DocumentItem> documents;
  std::vector<api::IssueEntry> issues;
  std::unordered_set<std::string> workspace_spaces;  // ids of the current workspace's spaces
  std::int64_t now = 0;                              // ms since the Unix epoch
  bool scope_locked = false;                         // the sidebar shows every host
};

// The leading mark of a row.
struct EntryMark {
  enum class Kind : std::uint8_t { Icon, Agent, Issue };
  Kind kind = Kind::Icon;
  std::string icon;
  std::optional<api::WaitingKind> waiting;  // agent: queued or background
  api::AgentActivity activity = api::AgentActivity::Idle;
  bool done = false;
  api::IssueStatus status = api::IssueStatus::Backlog;
};

struct PaletteEntry {
  PaletteTarget target;
  palette_ranking::RankItem item;
  std::optional<std::string> hint;
  std::optional<std::string> last_action;
  EntryMark mark;
};

// The entries of a palette, in building order. `studio`: the app mode is studio. Each entry's
// `uses` is its frecency at `data.now`.
std::vector<PaletteEntry> build_entries(const PaletteData& data, bool new_tab, bool studio);

// A conversation's title as the palette shows it ("Tab 3 › 2" for a numbered tab's second pane).
using tab_rows::conversation_title;

struct PaletteEvent {
  enum class Kind : std::uint8_t { Dismissed, Chosen };
  Kind kind = Kind::Dismissed;
  std::optional<PaletteTarget> target;
};

inline constexpr std::string_view kNormalPlaceholder = "Search conversations, issues and documents, or run a command…";
inline constexpr std::string_view kNewTabPlaceholder = "Open in a new tab: a page, space, agent, issue or document…";
inline constexpr std::string_view kHintLine = "> commands   @ conversations   # issues   / documents   : spaces";

class Palette {
 public:
  using Event = PaletteEvent;

  // Builds the entries, focuses the input, restores the last query of a normal palette closed
  // less than 20 seconds ago, and ranks once.
  static gui::Entity<Palette> make(PaletteData data, bool new_tab, gui::Window& w, gui::App& cx);

  const std::vector<PaletteEntry>& entries() const { return entries_; }
  const std::vector<palette_ranking::RankedRow>& rows() const { return rows_; }
  std::size_t cursor() const { return cursor_; }
  bool all_workspaces() const { return all_workspaces_; }
  bool new_tab() const { return new_tab_; }
  const std::string& query() const { return query_; }
  const gui::Entity<kit::TextEditor>& input() const { return input_; }

  void rerank(gui::Context<Palette>& cx);
  void choose(std::size_t row, gui::Context<Palette>& cx);
  void set_all_workspaces(bool all, gui::Context<Palette>& cx);

  gui::AnyElement render(gui::Window& w, gui::Context<Palette>& cx);

  // Forgets the process-wide last query (tests).
  static void reset_last_query();

  Palette(std::vector<PaletteEntry> entries, gui::Entity<kit::TextEditor> input, std::int64_t now, bool scope_locked,
          bool new_tab, bool studio);

 private:
  void key_down(const gui::KeyDownEvent& e, gui::Window& w, gui::Context<Palette>& cx);
  gui::AnyElement render_row(std::size_t n, gui::Context<Palette>& cx);

  std::vector<PaletteEntry> entries_;
  std::vector<palette_ranking::RankItem> items_;
  std::vector<palette_ranking::ReadyItem> ready_;
  std::vector<palette_ranking::RankedRow> rows_;
  std::string query_;
  gui::Entity<kit::TextEditor> input_;
  gui::Subscription input_sub_;
  gui::Subscription release_sub_;
  gui::FocusHandle focus_;
  gui::ScrollHandle scroll_;
  std::int64_t now_ = 0;
  std::size_t cursor_ = 0;
  bool all_workspaces_ = false;
  bool scope_locked_ = false;
  bool new_tab_ = false;
  bool studio_ = false;
};

}  // namespace palette
