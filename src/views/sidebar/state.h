#pragma once
// The sidebar entity: everything the window's left column shows or remembers. Its list load and
// fourteen feeds fill it from the hub in the background; it starts empty and never waits on the
// hub while it is built.
//
//   auto sidebar = sidebar::Sidebar::make(cx, api::ApiClient(connection), workspace_id, pending_open);
//   cx.subscribe<sidebar::SidebarEvent>(sidebar, ...);   // DataChanged, DraftSpaceClosed, OpenSpace
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "api/client.h"
#include "api/records/conversation.h"
#include "gui/app.h"
#include "gui/channel.h"
#include "gui/element.h"
#include "remote/host.h"
#include "state/app/tabs.h"
#include "state/pages.h"
#include "state/session.h"
#include "state/shell_prefs.h"
#include "views/sidebar/files.h"

namespace gui {
class Window;
}
namespace kit {
class TextEditor;
class PopupMenu;
}
namespace state {
class KeyedFile;
}

namespace sidebar {

class Sidebar;
struct DropZone;

using NamePairs = std::vector<std::pair<std::string, std::string>>;

// The workspace selection as the feeds see it. Two scopes are the same when their workspace ids,
// their General-view ids (names are not compared) and their further ids match in order.
struct FeedScope {
  std::vector<std::string> other_workspace_ids;  // without the selected id; empty in the General view
  std::optional<std::string> workspace_id;
  std::optional<NamePairs> general_pairs;  // every workspace's (id, name) in the General view

  // The workspaces a per-workspace fetch asks about: the General ids, else the selected one.
  std::vector<std::string> targets() const;
  bool same_as(const FeedScope& other) const;
};

// A feed value that the sidebar draws differently while it is still loading and after it failed.
template <class T>
class FeedState {
 public:
  bool loaded() const { return v_.index() == 2; }
  bool failed() const { return v_.index() == 1; }
  bool not_loaded() const { return v_.index() == 0; }
  const T* value() const { return std::get_if<2>(&v_); }
  const std::string* error() const { return std::get_if<1>(&v_); }
  void set_loaded(T value) { v_.template emplace<2>(std::move(value)); }
  void set_failed(std::string error) { v_.template emplace<1>(std::move(error)); }
  void reset() { v_.template emplace<0>(); }
  bool operator==(const FeedState&) const = default;

 private:
  std::variant<std::monostate, std::string, T> v_;
};

struct WorkspaceListing {
  std::string workspace_id;
  api::SpaceListing listing;
  bool operator==(const WorkspaceListing&) const = default;
};

struct WorkspaceDocuments {
  std::string workspace_id;
  std::vector<api::DocumentEntry> documents;
  bool operator==(const WorkspaceDocuments&) const = default;
};

struct WorkspaceIssues {
  std::string workspace_id;
  std::vector<api::IssueEntry> issues;
  bool operator==(const WorkspaceIssues&) const = default;
};

// A space the app asked to open before a listing held it.
struct PendingOpen {
  std::string space_id;
  std::optional<std::string> tab_id;
  std::optional<std::string> pane_id;
  bool operator==(const PendingOpen&) const = default;
};

// A question for the shared confirm dialog.
struct Confirmation {
  std::string title;
  std::string message;
  std::string confirm_label;
  bool operator==(const Confirmation&) const = default;
};

// ---- events the application answers
struct DataChanged {};  // a hub write ended, successful or not: hub data may have changed
struct DraftSpaceClosed {
  std::string path;  // the folder of a draft space that is no longer shown
};
struct OpenSpace {
  std::string space_id;
  std::optional<std::string> tab_id;
  std::optional<std::string> pane_id;
  std::optional<std::string> conversation_id;
  bool canvas = false;  // open as the space's canvas, whatever the canvas preferences say
};
// The page a sidebar row leads to; rows compare theirs with the selected one.
using SidebarTarget = state::PageLocation;

struct WorkspaceChanged {
  std::string key;  // "general" for the General view, else the workspace id
};
struct OpenTarget {
  SidebarTarget target;
};
// The same target opened again within 1.5 s: the application opens it in a new app tab.
struct OpenTargetAgain {
  SidebarTarget target;
};
struct OpenSpaceAgain {
  std::string space_id;
  std::optional<std::string> tab_id;
  std::optional<std::string> pane_id;
};
struct ToggleSearch {};
struct FoldsChanged {};  // folded rows, open folders or tab pins changed: remember them
struct SwitchHost {
  std::optional<std::string> host;  // none: this computer
};
struct LeaveSettings {};
using SidebarEvent = std::variant<DataChanged, DraftSpaceClosed, OpenSpace, WorkspaceChanged, OpenTarget,
                                  OpenTargetAgain, OpenSpaceAgain, ToggleSearch, FoldsChanged, SwitchHost,
                                  LeaveSettings>;

// Where a dragged row would land on the zone under the pointer.
enum class DropPosition : std::uint8_t { Before = 0, After = 1, Into = 2 };

// The last first open, for telling a second open of the same row.
struct LastOpen {
  SidebarTarget target;
  std::optional<std::string> tab_id;
  std::optional<std::string> pane_id;
  gui::Instant at{};
};

// A tab that stays visible beneath a folded row.
using TabPin = state::Pin;

// What a sidebar drag carries.
struct DragPayload {
  // A worktree is a child space: it moves only among its parent's children.
  enum class Kind { Space, Worktree, Tab, Group, Section, Workspace, Document, Other };
  Kind kind = Kind::Other;
  std::string id;    // the dragged item's id (a section's key, a document's path)
  std::string name = {};  // a workspace's display name
  bool operator==(const DragPayload&) const = default;
};

// The drop key of the row under the pointer and where a drop there would land.
struct DropTarget {
  std::string key;
  DropPosition position = DropPosition::Into;
  bool operator==(const DropTarget&) const = default;
};

// The blocked agents of the workspace, by "conversation:{id}" or "pane:{id}".
struct AgentIndex {
  struct Entry {
    std::string title;
    std::string detail;
    bool operator==(const Entry&) const = default;
  };
  bool initialised = false;
  std::uint64_t count = 0;
  std::unordered_map<std::string, Entry> entries;
};

struct StudioState {
  std::optional<std::vector<api::Dashboard>> dashboards;
  ConversationPins pins;            // pins.json: conversation ids
  ConversationPins dashboard_pins;  // dashboard-pins.json: dashboard ids
  // Whether the hub's default agent offers chat: 2 not known yet, 1 yes, 0 no.
  std::uint8_t chat_agent = 2;
  bool agent_check_started = false;
  bool search_open = false;
  std::optional<gui::Entity<kit::TextEditor>> search;
  gui::Subscription search_changes;
};

// A space's picture as downloaded by the list load: none while it failed. Shared, so the pages
// and cards that show it hold it without copying the bytes.
struct Picture {
  std::string reference;
  std::shared_ptr<const api::Image> image;

  Picture() = default;
  Picture(std::string ref, std::optional<api::Image> downloaded)
      : reference(std::move(ref)),
        image(downloaded ? std::make_shared<const api::Image>(std::move(*downloaded)) : nullptr) {}
};

// What the application lends the sidebar: the shared confirm dialog and the closed-item store.
struct SidebarHooks {
  // Shows the question; `on_confirm` runs when the user confirms. Unset: nothing that needs a
  // question is done.
  std::function<void(Confirmation, std::function<void(gui::Window&, gui::App&)> on_confirm, gui::Window&, gui::App&)> confirm;
  // Receives closed tabs and terminals (any thread); unset: they are not remembered.
  std::optional<gui::Sender<state::ClosedEntry>> closed_entries;
};

// The three local files, each with its ordered writer, and the fold flags' file, whose one store
// the sidebar shares with the other views (state::KeyedFile).
struct SidebarFiles {
  std::shared_ptr<FileWriter> prefs = std::make_shared<FileWriter>(sidebar_json_path(), prefs_shape);
  std::shared_ptr<FileWriter> pins = std::make_shared<FileWriter>(pins_path(), pins_shape);
  std::shared_ptr<FileWriter> dashboard_pins = std::make_shared<FileWriter>(dashboard_pins_path(), pins_shape);
  std::filesystem::path sections = state::sections::file_path();
};

// Which row's agent card is due: a show delay, a hide delay and a warm window after a close.
struct HoverTracking {
  enum class Phase : std::uint8_t { Idle, Pending, Showing, Leaving };
  Phase phase = Phase::Idle;
  std::string key;                        // the row of every phase but Idle
  std::optional<gui::Instant> last_close;  // when a card last closed
  gui::Task<void> timer;                   // replacing it cancels the one before
  std::optional<gui::WindowId> window;     // where the row was entered: the card's tooltip place
};

// The agent card beside a hovered row.
struct AgentCardState {
  std::optional<std::string> shown_key;
  float scroll_offset = 0;
  // Written after layout by the card's probes, read by the next render and the wheel: the
  // timeline's content and viewport heights and the window's height (window pixels).
  struct Metrics {
    float content_height = 0;
    float viewport_height = 0;
    float window_height = 0;
  };
  std::shared_ptr<Metrics> metrics = std::make_shared<Metrics>();
};

inline constexpr std::string_view kGeneralWorkspace = "general";

class Sidebar {
 public:
  using Event = SidebarEvent;

  // The state alone, without files or tasks (what `make` starts from).
  Sidebar(api::ApiClient client, std::optional<std::string> workspace_id, std::optional<PendingOpen> pending_open);

  // Builds the entity: reads the three files once, then starts the list load and the fourteen
  // feeds. `workspace_id` "general" opens the General view (all workspaces).
  static gui::Entity<Sidebar> make(gui::App& cx, api::ApiClient client, std::optional<std::string> workspace_id,
                                   std::optional<PendingOpen> pending_open, SidebarHooks hooks = {},
                                   SidebarFiles files = {});

  // ---- identity and connection
  api::ApiClient client;
  std::optional<std::string> workspace_id;
  bool all_workspaces = false;
  std::optional<PendingOpen> pending_open;

  // ---- list load
  std::vector<api::WorkspaceSummary> workspaces;
  bool workspaces_unreadable = false;  // the hub's last workspace list could not be read
  std::optional<api::SpaceListing> listing;
  std::vector<WorkspaceListing> workspace_listings;
  std::vector<api::ConversationSummary> conversations;
  // Why the newest conversations load failed; the conversations held stay those of the last one
  // that came.
  std::optional<std::string> conversations_error;
  std::optional<std::string> list_error;
  std::map<std::string, std::string> draft_spaces;  // shown draft space id -> its folder
  std::set<std::string> draft_space_ids;            // drafts the sidebar's own actions recorded
  std::map<std::string, Picture> pictures;          // by row key: space id, "workspace:{id}", "group:{id}"
  // (row key, picture reference) still to download, the newest list load's; one download at a time.
  std::vector<std::pair<std::string, std::string>> pictures_wanted;
  bool pictures_loading = false;

  // ---- feeds
  std::optional<std::string> preferences;  // the hub host's home folder
  // The registry's hosts (this computer first), read off the main thread; the header and the
  // notice line draw the connection's host from here, so a rename or a new icon shows at once.
  std::vector<corvex::remote::Host> hosts;
  std::optional<api::HeavyQueue> heavy;
  std::optional<api::UpdateStatus> update_status;
  std::vector<api::VaultEntry> vault_tree;
  std::vector<WorkspaceDocuments> documents;
  std::vector<WorkspaceListing> other_workspace_listings;
  std::vector<WorkspaceDocuments> other_workspace_documents;
  std::optional<std::vector<WorkspaceIssues>> issues;
  std::optional<std::string> issues_error;  // why the issues could not be read, while none have been
  std::optional<api::DiscoveryListing> discovery;
  std::vector<api::ShellAgent> shell_agents;
  std::vector<api::FreeTerminal> terminals;
  FeedState<std::vector<api::PullRequestGroup>> pull_requests;
  std::optional<std::vector<api::IntegrationBatch>> pipeline;
  FeedState<api::RunningListing> running;
  bool documents_loaded = false;
  std::optional<std::string> documents_error;  // why the documents could not be read, while none have been
  bool shell_agents_loaded = false;

  // ---- what steers the feeds
  std::vector<std::string> other_workspace_ids;
  std::uint64_t document_changes_pending = 0;
  gui::Instant issues_changed_at{};  // the last issue change applied here; none yet at start
  bool update_restarting = false;

  // ---- local files
  SidebarPrefs prefs;
  StudioState studio;
  SidebarFiles files;

  // ---- view state kept here for the frame and the tree
  std::vector<std::string> sections = {"spaces"};
  std::set<std::string> folded;
  std::set<std::string> open_folders;
  std::optional<DragPayload> drag;         // the payload of the drag in progress
  // Set when a left button is released over the sidebar with Ctrl held: the open that click
  // leads to goes to a new app tab (see gestures.h).
  std::optional<gui::Instant> new_tab_mark;
  // The drop key of the row under the pointer and where a drop would land; rows draw their
  // marker from it and the drop goes to the handler registered under its key.
  std::optional<DropTarget> drop_target;
  HoverTracking hover;
  AgentCardState agent_card;
  std::optional<std::string> hovered_pull_request;  // the url of the pull-request row under the pointer
  // Conversation id -> the bounds its row had at the last layout (the inbox pill's width rule).
  std::shared_ptr<std::unordered_map<std::string, gui::Bounds<gui::Pixels>>> row_bounds =
      std::make_shared<std::unordered_map<std::string, gui::Bounds<gui::Pixels>>>();
  gui::Subscription inbox_watch;  // redraws when the inbox (pills, agent cards) changes
  std::uint8_t content_tab = 0;  // 0 spaces, 1 agents, 2 pulls, 3 running
  // The sidebar's own laid-out width at the last frame, 0 before the first: the running rows'
  // width rule reads it, so that a row does not wait for its own list's layout.
  std::shared_ptr<float> width = std::make_shared<float>(0.0f);
  bool run_by_kind = false;       // the running section groups by kind, else by space
  bool run_show_corvex = false;   // the running section shows the program's own processes
  bool agents_by_space = false;   // the agents section groups by space, else by state
  bool pulls_by_space = false;    // the pull requests group by space, else by action
  bool pulls_refreshing = false;  // an explicit pull-request refresh is under way
  std::optional<std::string> pulls_refresh_error;  // why the last explicit refresh failed
  // The agents section's order of the last render, as (agent id, state bucket) pairs.
  std::vector<std::pair<std::string, std::uint8_t>> agents_order;
  AgentIndex agent_index;
  SidebarHooks hooks;
  std::unordered_map<std::string, std::shared_ptr<const DropZone>> drop_zones;  // this frame's

  // ---- frame state (the render and the open operations)
  SidebarTarget open_target = state::page::Home{};
  std::optional<LastOpen> last_open;
  std::optional<std::string> shown_tab_id;  // the tab the workbench shows
  std::optional<std::string> shown_pane_id;  // and its pane
  // The listings of the scopes shown before, in the order first stored (one per workspace).
  std::vector<WorkspaceListing> remembered_listings;
  // And their documents, per workspace, the same way.
  std::vector<WorkspaceDocuments> remembered_documents;
  // Per folded row key, the (space, tab) pairs shown while their space lay under it.
  std::map<std::string, std::vector<state::Pin>> tab_pins;
  bool brain_open = false;
  bool show_hidden_discovered = false;
  bool workspace_menu_open = false;
  bool host_menu_open = false;
  // The one button menu open now (switchers, create buttons) and its dismissal watch.
  std::optional<gui::Entity<kit::PopupMenu>> open_menu;
  gui::Subscription open_menu_dismissed;
  std::optional<gui::Entity<kit::TextEditor>> settings_search;
  gui::Subscription settings_search_changes;
  std::string settings_query;
  std::size_t settings_highlight = 0;
  std::optional<std::string> settings_row_highlight;  // the setting the settings page should show
  std::shared_ptr<state::KeyedFile> folds;  // sections.json: section key -> open
  gui::Subscription folds_seen;                // redraws when another view changes a fold
  gui::Subscription sounds_seen;               // redraws the mute button when the settings change it
  std::shared_ptr<struct FrameCells> frame_cells;
  gui::WeakEntity<Sidebar> self;  // set by the render, for row handlers built outside it  // scroll handles and painted bounds

  gui::AnyElement render(gui::Window& window, gui::Context<Sidebar>& cx);

  // ---- tasks, alive as long as the entity
  gui::Task<void> list_task;
  std::vector<gui::Task<void>> tasks;
  gui::Task<void> hosts_task;  // reads the registry's host list again whenever it is saved
  gui::Task<void> pictures_task;  // downloads `pictures_wanted`, apart from the list load
  std::optional<gui::Sender<std::monostate>> reload_tx;

  // ---- scope changes (they keep the entity and its tasks)
  // Shows one workspace: its per-workspace data is dropped and every task fetches for it.
  void switch_workspace(std::string id, gui::Context<Sidebar>& cx);
  // The General view: every workspace's spaces.
  void show_all_workspaces(gui::Context<Sidebar>& cx);
  // The further workspaces whose spaces and documents are loaded too (the current one is skipped).
  // Neither redraws nor reloads: the feeds see the new list at their next check.
  void set_other_workspaces(std::vector<std::string> ids);
  // Asks the list load to load again now (never waits).
  void request_reload() const;

  // ---- local files (written off the main thread)
  // Hides or shows a sidebar tab; writes sidebar.json when it changed.
  bool toggle_hidden_tab(std::string_view tab, gui::Context<Sidebar>& cx);
  // Pins or unpins a conversation (or, with `dashboard`, a studio item) on the current host.
  void toggle_pin(const std::string& id, bool dashboard, gui::Context<Sidebar>& cx);
  // The pin list of the current host.
  const std::vector<std::string>& pinned(bool dashboard) const;
};

// The tree's selection is the page shown: the space of a space page and the tab the workbench
// shows in it. None while another page is shown.
const std::string* selected_space_id(const Sidebar& sidebar);
const std::string* selected_tab_id(const Sidebar& sidebar);

// The feeds' scope snapshot of the sidebar now.
FeedScope feed_scope(const Sidebar& sidebar);

// Rebuilds the blocked-agent index from the stored conversations and shell agents.
void refresh_agent_index(Sidebar& sidebar);

// Writes text to one of the sidebar's files on the background executor, newest write last.
void save_file(gui::App& cx, const std::shared_ptr<FileWriter>& writer, std::string text);

}  // namespace sidebar
