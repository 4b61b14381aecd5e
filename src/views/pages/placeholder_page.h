#pragma once
// The page a main-area location shows until its own view is built: the location's kind and ids,
// in the page's surface colour. It keeps the state the root reads back from the real page (what
// it shows, the workbench's tab and pane, the studio page's conversation) and records the calls
// the root makes on it, so the root's rows behave as they will with the real pages.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "api/records/tab.h"
#include "state/attention_tables.h"
#include "gui/app.h"
#include "gui/element.h"
#include "state/pages.h"
#include "views/app_assembly.h"
#include "views/app_events.h"
#include "views/sidebar/app_tables.h"

namespace app {

// The views a main-area page can be, in the order of the root's page variants.
enum class PageKind : std::uint8_t {
  Home, Graph, Document, Settings, AppSettings, Workbench, Editor, SpaceOverview, Listing, Issues,
  Issue, Pipeline, PullRequest, FreeTerminal, StudioConversation, Dashboard,
};
std::string_view page_kind_name(PageKind kind);

// The free terminal page's own events: one without an id asks for the home page; the others go
// to the sidebar.
struct FreeTerminalEvent {
  std::optional<std::string> id;
};

// What the page shown took from the sidebar at its last sync, by its kind: the settings page its
// workspace rows, the overview its space's row picture, the home page the outline of the shown
// spaces and each conversation's pull requests, the listing pages the spaces' row pictures, the
// issues page its workspaces' entries and the pipeline page the conversations' titles.
struct PageTables {
  std::vector<sidebar::WorkspaceRow> workspace_rows;
  bool workspaces_loaded = false;
  sidebar::RowHandle workspace_row;  // the row picture of the settings page's workspace
  std::unordered_map<std::string, sidebar::WorkspaceEntry> workspace_entries;
  std::vector<sidebar::SpaceOutline> outline;
  std::unordered_map<std::string, sidebar::RowHandle> row_handles;
  std::unordered_map<std::string, attention::ConversationTitle> conversation_titles;
  std::unordered_map<std::string, std::vector<attention::MatchedPullRequest>> conversation_pull_requests;
};

class PlaceholderPage {
 public:
  using Event = PageRequest;

  PlaceholderPage(PageKind kind, state::PageLocation location, gui::FocusHandle focus)
      : kind(kind), location(std::move(location)), focus(std::move(focus)) {}

  PageKind kind;
  state::PageLocation location;  // what the page reports as shown
  gui::FocusHandle focus;

  // The workbench's part: the space's active tab and focused pane, and the root's requests.
  std::optional<std::string> active_tab, focused_pane, requested_conversation;
  bool canvas_shown = false;
  float details_width = 264;
  bool details_open = false;
  std::uint32_t refreshes = 0;
  std::vector<api::TabSummary> reopened_tabs;
  std::vector<std::pair<std::string, std::optional<std::string>>> created_files;  // path, conversation
  std::vector<std::pair<std::string, std::string>> messages;                      // from, to

  // The studio conversation page's conversation: its space and its tab.
  std::optional<std::string> studio_space, studio_tab;

  // What the factory assembled for the app settings page and the listing pages.
  std::optional<AppSettingsAssembly> app_settings;
  std::optional<ListingAssembly> listing;
  // A section of the page that has its own view (the hosts section of the app settings).
  std::optional<gui::AnyView> section_view;
  // The app settings page's providers loads; the pull request page's checks view.
  std::uint32_t providers_loads = 0;
  bool checks_open = false;
  // Syncs with the sidebar, and reloads of the space overview's codebase graph.
  std::uint32_t sidebar_syncs = 0;
  std::uint32_t codebase_reloads = 0;
  PageTables tables;

  // The workbench's target: a tab replaces the requested tab and pane; the conversation always.
  void select_target(std::optional<std::string> tab, std::optional<std::string> pane,
                     std::optional<std::string> conversation);

  // "Issue", "Space s-web", ...: what the page shows.
  std::string title() const;
  gui::AnyElement render(gui::Window& window, gui::Context<PlaceholderPage>& cx);
};

// "Issues", "Pull request", ...: the kind of a location as the page names it.
std::string_view location_kind_name(const state::PageLocation& location);
// The location's ids after its kind ("s-web #7").
std::string location_detail(const state::PageLocation& location);

}  // namespace app
