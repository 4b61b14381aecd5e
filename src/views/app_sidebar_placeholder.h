#pragma once
// The sidebar as the root view sees it, until the sidebar's own view is built: the workspace
// state, the shown space listing, the active location, the folds and the flags the root hands it,
// and the operations the root calls. It draws an empty column. It loads only what the root's own
// rules read: the workspaces (to settle on one) and the shown workspace's spaces.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "api/records/conversation.h"
#include "api/records/listing.h"
#include "gui/app.h"
#include "gui/channel.h"
#include "gui/element.h"
#include "state/pages.h"
#include "state/session.h"
#include "views/app_events.h"

namespace corvex::remote {
class Connection;
}

namespace app {

// The space the sidebar is asked to open once its listing holds it.
struct SpaceSelection {
  std::string space;
  std::optional<std::string> tab, pane;
};

class SidebarPlaceholder {
 public:
  using Event = SidebarEvent;

  SidebarPlaceholder(std::shared_ptr<corvex::remote::Connection> connection, std::optional<std::string> workspace,
                     bool all_workspaces, std::optional<SpaceSelection> selection);

  std::shared_ptr<corvex::remote::Connection> connection;
  bool all_workspaces = false;
  std::optional<std::string> workspace;          // the current workspace id
  std::optional<SpaceSelection> pending_selection;  // waiting for the listing to open a space
  std::vector<api::WorkspaceSummary> workspaces;
  std::optional<api::SpaceListing> listing;       // the shown workspace's spaces
  std::vector<api::ConversationSummary> conversations;
  state::PageLocation active_location;
  std::set<std::string> muted_agents;
  bool run_by_kind = false, run_show_corvex = false, pulls_by_space = false;
  state::Folds folds;
  std::vector<std::string> pairing_links;  // links handed to the add-host dialog
  std::uint32_t wakes = 0, pull_refreshes = 0, settings_search_resets = 0;
  std::vector<std::optional<std::string>> agent_starts;  // spaces an agent was started in
  // Where a closed workbench tab or terminal goes once the hub closed it: the root's own channel.
  std::optional<gui::Sender<state::ClosedEntry>> closed_entries;

  // The workspace key: "general" for all workspaces, else the current workspace id.
  std::optional<std::string> workspace_key() const;
  // Whether either first list is loaded (the start-up timing report's data flag).
  bool has_data() const { return !workspaces.empty() || listing.has_value(); }
  // Every shown space, children included, groups first; stops when `visit` returns true.
  void for_each_space(const std::function<bool(const api::SpaceSummary&)>& visit) const;
  std::optional<api::SpaceSummary> find_space(const std::string& id) const;

  // Emits the open event of a space (a second open within 1.5 s is the sidebar's to tell).
  void open_space(const api::SpaceSummary& space, std::optional<std::string> tab, std::optional<std::string> pane,
                  std::optional<std::string> conversation, gui::Context<SidebarPlaceholder>& cx);
  // Leaves the all-workspaces mode for `id`, announcing the switch unless it is shown already.
  void select_workspace(const std::string& id, gui::Context<SidebarPlaceholder>& cx);
  void apply_folds(const std::optional<state::Folds>& next, gui::Context<SidebarPlaceholder>& cx);
  state::Folds current_folds() const { return folds; }
  // Starts the first loads.
  void start(gui::Context<SidebarPlaceholder>& cx) {
    if (connection) load(cx);
  }
  // Makes its feeds reload.
  void wake(gui::Context<SidebarPlaceholder>& cx);
  void start_agent_in(std::optional<api::SpaceSummary> space, gui::Context<SidebarPlaceholder>& cx);

  gui::AnyElement render(gui::Window& window, gui::Context<SidebarPlaceholder>& cx);

 private:
  void load(gui::Context<SidebarPlaceholder>& cx);
  void open_pending(gui::Context<SidebarPlaceholder>& cx);
  gui::Task<void> load_task_;
};

}  // namespace app
