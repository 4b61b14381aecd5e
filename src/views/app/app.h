#pragma once
// The root view of a window, `CorvexApp`: it owns the sidebar, the page of the main area and the
// window's share of the session and layout files, opens pages from locations, keeps the history
// and the session, carries out the hub actions that pages and the sidebar ask of it and ties the
// window to the hub's event stream.
//
// One file per concern: app.cpp (construction), window_root.cpp, page_switch.cpp,
// factory.cpp, opening.cpp, tasks.cpp, restore.cpp, sidebar_events.cpp,
// reopen.cpp, render.cpp, checks.cpp.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <atomic>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "gui/app.h"
#include "gui/element.h"
#include "gui/focus.h"
#include "kit/menu.h"
#include "state/app/tabs.h"
#include "state/forge_wording.h"
#include "state/pages.h"
#include "state/saved_page.h"
#include "state/session.h"
#include "state/shell_prefs.h"
#include "state/app/tab_history.h"
#include "state/workbench/app_tabs.h"
#include "views/app/events.h"
#include "views/app/main_page.h"
#include "views/sidebar/state.h"
#include "views/workbench/workbench.h"
#include "views/app/window_frame.h"
#include "views/app/tabs.h"
#include "views/onboarding/launcher.h"
#include "views/hosts/reconnecting_banner.h"
#include "views/notices/stack.h"
#include "views/app/sidebar_reactions.h"

namespace corvex::remote {
class Connection;
}
namespace launch {
struct LaunchOptions;
}
namespace pull_request {
class PullRequestPage;
}
namespace views {
struct FreeTerminalEvent;
class TerminalPool;
}  // namespace views
namespace canvas {
class WorkbenchCanvas;
}
namespace context_panel {
struct AppPanels;
}  // namespace context_panel
namespace menu {
struct MenuEntry;
}  // namespace menu
namespace palette {
class Palette;
struct PaletteEvent;
}  // namespace palette

namespace state {
class SessionWrites;
}

namespace app {

using SidebarEvent = sidebar::SidebarEvent;

// The application's one pool of live terminal and chat views.
std::shared_ptr<views::TerminalPool> terminal_pool(gui::App& app);

// The page a window starting on `key` shows again: the active app tab's when that tab is on `key`,
// else the page the session keeps for `key`.
std::optional<state::SavedPage> start_page(const state::Session& session, const std::string& key);

// The sidebar's workspace key: "general" in the General view, else its workspace; none without either.
std::optional<std::string> sidebar_workspace_key(const sidebar::Sidebar& bar);

// Writes snapshots of one session file in order on the background executor, skipping the ones
// a newer snapshot replaced before its turn.
struct SessionWriter {
  std::mutex mutex;
  std::optional<state::Session> pending;
  bool running = false;
  std::filesystem::path path;
  std::shared_ptr<state::SessionWrites> writes;  // only this window's changes replace the file's
};

// What the window root builder hands to a new root view.
struct RootInputs {
  std::shared_ptr<corvex::remote::Connection> connection;
  std::optional<std::string> workspace;  // asked for at launch
  std::optional<std::string> space;      // asked for at launch
  std::filesystem::path session_path;
  std::filesystem::path layout_path;
  std::filesystem::path state_path;  // the app's state file, the layout's older source
  std::optional<gui::Instant> started_at;
};

// The checks target of a `corvex::OpenChecks` that did not apply to the page on screen: the page
// factory hands it on once, to the pull request page it builds for that space and number.
struct PendingPageRequest {
  std::string space;
  std::uint32_t number = 0;
  std::optional<checks::CheckRunRef> run;
};

class CorvexApp {
 public:
  static constexpr std::chrono::milliseconds kLookInterval{150};
  static constexpr int kRevealLooks = 40;

  // Reserves the entity, builds the state and inserts it: the window's root view.
  static gui::Entity<CorvexApp> create(RootInputs inputs, gui::Window& window, gui::App& cx);
  CorvexApp(RootInputs inputs, gui::Window& window, gui::Context<CorvexApp>& cx);

  // ---- members, in their order of declaration
  std::shared_ptr<corvex::remote::Connection> connection;
  gui::Entity<sidebar::Sidebar> sidebar;
  // The window's frame around the sidebar column, the app tab strip and the page; it keeps the
  // column widths and writes the layout file.
  gui::Entity<window_frame::WindowFrame> frame;
  std::shared_ptr<context_panel::AppPanels> context_panels;  // the page and details panels; none without a hub
  MainPage page;
  gui::FocusHandle focus_handle;
  // The box around the page shown: a focus inside it goes back to the root with the page.
  gui::FocusHandle page_focus;
  std::vector<gui::Subscription> subscriptions;
  std::optional<gui::Subscription> page_subscription;
  std::optional<gui::Subscription> extra_page_subscription;
  state::Session session;
  std::filesystem::path session_path;
  state::ClientLayout layout;
  std::filesystem::path layout_path;
  state::TabHistories histories;
  std::optional<state::SavedPage> settings_return_page;
  std::optional<state::SavedPage> deferred_page;
  std::optional<PendingPageRequest> pending_page_request;
  gui::Task<void> refresh_task;
  gui::Task<void> pairing_links_task;
  gui::Task<void> inbox_task;  // the inbox watcher of this root's host
  gui::Task<void> session_file_task;  // takes the issue views another process wrote
  // The closed workbench tabs and terminals with the marks of every close, app tabs included.
  state::app_tabs::ClosedHistory closed;
  gui::Task<void> closed_entries_task;
  // Where this window's sidebar, workbench and canvases hand what they closed (made at start).
  std::optional<gui::Sender<state::ClosedEntry>> closed_sender;
  std::optional<state::RestoreGuard> restore_guard;
  bool window_active = true;
  std::optional<gui::Instant> started_at;
  // Links waiting for the add-host dialog (from the command line, a second start or "Add a host…").
  std::vector<std::string> pairing_links;
  // Opens the sidebar's add-host dialog for the oldest waiting link (an empty one: no preset).
  void show_pairing_links(gui::Context<CorvexApp>& cx);
  // The sidebar's workspace key at its last change, to tell the first one it settled on.
  std::optional<std::string> settled_key;
  // The spaces that open as their agent canvas (canvas.json), shared with the workbench's switch.
  std::shared_ptr<std::set<std::string>> canvas_space_ids = std::make_shared<std::set<std::string>>();
  std::filesystem::path canvas_path;
  // The canvas of the workbench last made; the hub's messages draw their flights on it.
  std::weak_ptr<canvas::WorkbenchCanvas> workbench_canvas;
  // How often this root asked the sidebar to load its lists again.
  std::uint32_t sidebar_reloads = 0;
  gui::WindowId window_id = 0;
  // Whether this window opens onboarding (its view comes with the onboarding's own build).
  bool onboarding_wanted = false;
  std::optional<gui::Entity<onboarding::Onboarding>> onboarding;
  std::optional<gui::Subscription> onboarding_subscription;
  // A first start's session is written once its onboarding ends: an existing session file means
  // "onboarded", and one written from under the onboarding would skip it after a quit half-way.
  bool first_start = false;  // this root took the process's first-run flag
  bool session_held = false;
  // Tells the event-stream thread that this root view is gone.
  std::shared_ptr<std::atomic<bool>> stopped = std::make_shared<std::atomic<bool>>(false);
  // Toasts shown by this root view, newest last (the kit's list shows them).
  std::vector<std::string> toasts;
  std::shared_ptr<struct SessionWriter> session_writer;
  // The banner over the bottom of the window while this root's host does not answer; built once.
  gui::Entity<reconnecting::Reconnecting> reconnecting;
  // ---- the app tab strip (tabs.cpp)
  std::optional<std::size_t> held_tab_count;  // placeholders keep closed tabs' room while set
  std::optional<std::size_t> tab_drop_index;
  bool item_drag_active = false;
  gui::ScrollHandle tab_bounds;
  std::shared_ptr<std::optional<gui::Bounds<gui::Pixels>>> new_tab_bounds =
      std::make_shared<std::optional<gui::Bounds<gui::Pixels>>>();
  std::unordered_map<std::string, AppTabTitle> app_tab_titles;
  std::optional<AppTabRename> renaming_app_tab;
  // ---- what the sidebar's data raises (attention.cpp): sound cues, desktop notifications and
  // the notice cards over the page
  views::SidebarReactions reactions;
  std::optional<gui::Entity<notices::NoticeStack>> notice_stack;
  std::vector<attention::NoticeEntry> shown_notices;  // the cards last handed to the stack
  void react_to_sidebar(gui::Context<CorvexApp>& cx);
  void build_notice_stack(gui::Context<CorvexApp>& cx);
  // A card's click: the agent's conversation or its terminal's tab.
  void open_agent(const std::string& key, gui::Window& window, gui::Context<CorvexApp>& cx);
  // ---- the command palette over the window (palette.cpp)
  std::optional<gui::Entity<palette::Palette>> palette;
  std::optional<gui::Subscription> palette_subscription;
  // Where the keys were when the palette opened: dismissing it gives them back there.
  std::optional<gui::FocusId> palette_focus_before;

  ~CorvexApp();
  CorvexApp(CorvexApp&&) = default;
  CorvexApp& operator=(CorvexApp&&) = default;

  // ---- the page switch and the history (page_switch.cpp)
  void navigate_to(MainPage next, std::optional<gui::Subscription> subscription, gui::Window& window,
                   gui::Context<CorvexApp>& cx);
  std::optional<state::SavedPage> current_saved_page(gui::App& cx) const;
  void record_history(gui::Window& window, gui::Context<CorvexApp>& cx);
  // "general" while the sidebar shows all workspaces, else its workspace; none without either.
  std::optional<std::string> workspace_key(gui::App& cx) const;

  // ---- the page factory (factory.cpp)
  void open_page(const state::PageLocation& location, gui::Window& window, gui::Context<CorvexApp>& cx);
  void handle_page_request(const PageRequest& request, gui::Window& window, gui::Context<CorvexApp>& cx);

  // ---- locating and opening (opening.cpp)
  void open_item(const state::PageLocation& location, gui::Window& window, gui::Context<CorvexApp>& cx);
  void open_in_workspace(const std::string& workspace, const state::SavedPage& page, gui::Window& window,
                         gui::Context<CorvexApp>& cx);
  void reveal_location(const std::string& space, std::optional<std::string> tab, std::optional<std::string> pane,
                       std::optional<std::string> conversation, gui::Window& window, gui::Context<CorvexApp>& cx);
  void reveal_when_listed(const std::string& space, std::optional<std::string> tab, std::optional<std::string> pane,
                          std::optional<std::string> conversation, gui::Window& window, gui::Context<CorvexApp>& cx);
  // A Space page through the sidebar's open action; any other page through its location.
  void open_page_target(const state::SavedPage& target, gui::Window& window, gui::Context<CorvexApp>& cx);

  // ---- restoring a workspace's page (restore.cpp)
  void restore_workspace_page(const std::string& key, gui::Window& window, gui::Context<CorvexApp>& cx);
  // Asks the hub whether a restored page's item still exists; the home page replaces it when it is
  // gone and the user is still on that workspace and page. `anywhere`: an item that lives in
  // another workspace counts as present (the start's locate call moves there).
  void check_restored_page(const state::SavedPage& target, const std::string& key, bool anywhere,
                           gui::Context<CorvexApp>& cx);

  // ---- sidebar events (sidebar_events.cpp)
  void on_sidebar_event(const SidebarEvent& event, gui::Window& window, gui::Context<CorvexApp>& cx);
  void on_sidebar_change(gui::Context<CorvexApp>& cx);
  void on_reconnecting_event(gui::Context<CorvexApp>& cx);
  // Opens the space through the sidebar (its row shows selected), or asks the sidebar to open it
  // once its listing holds it.
  void open_space_in_sidebar(const std::string& space, std::optional<std::string> tab, std::optional<std::string> pane,
                             std::optional<std::string> conversation, gui::Context<CorvexApp>& cx);
  // Asks the sidebar's list load to run again now.
  void reload_sidebar(gui::Context<CorvexApp>& cx);
  // Changes the layout record the frame keeps and writes it when `change` says it changed.
  void update_layout(const std::function<bool(state::ClientLayout&)>& change, gui::Context<CorvexApp>& cx);

  // ---- reopening, resuming, creating and starting (reopen.cpp)
  void reopen_closed(gui::Window& window, gui::Context<CorvexApp>& cx);
  void resume_agent(const std::string& agent, gui::Window& window, gui::Context<CorvexApp>& cx);
  void create_space_file(const std::string& space, std::optional<std::string> conversation, const std::string& path,
                         gui::Window& window, gui::Context<CorvexApp>& cx);
  void start_in_space(std::optional<std::string> space, gui::Window& window, gui::Context<CorvexApp>& cx);
  // The home composer's start: a new agent tab in the space (the sidebar's default when it lists
  // no such space) with the prompt and images, brought forward when asked.
  void ask_agent(const page_request::AskAgent& request, gui::Window& window, gui::Context<CorvexApp>& cx);

  // ---- tasks (tasks.cpp)
  void take_closed_entry(state::ClosedEntry entry, gui::App& cx);
  // Writes the session file on the background executor; the newest record always wins.
  void write_session(gui::App& cx);
  // Another process with the same app id changes the issue views in the session file: looked at
  // every few seconds, and shown at once on the issues page.
  void follow_session_file(gui::Context<CorvexApp>& cx);
  static constexpr gui::Duration kSessionLook = std::chrono::duration_cast<gui::Duration>(std::chrono::seconds(2));

  // A short window notification.
  void toast(std::string text, gui::Window& window, gui::Context<CorvexApp>& cx);

  gui::AnyElement render(gui::Window& window, gui::Context<CorvexApp>& cx);

  // The onboarding's events end it.
  void on_onboarding_event(const onboarding::OnboardingEvent& event, gui::Context<CorvexApp>& cx);
  // Ends the onboarding shown as its "Skip setup" does; nothing when none is shown.
  void skip_onboarding(gui::Context<CorvexApp>& cx);

  // ---- actions (actions_root.cpp)
  // Back to the page before the settings; false away from them.
  bool leave_settings(gui::Window& window, gui::Context<CorvexApp>& cx);
  void toggle_sidebar(gui::Window& window, gui::Context<CorvexApp>& cx);
  // Runs a registry command the root view handles; false for the others.
  bool run_command(const std::string& id, gui::Window& window, gui::Context<CorvexApp>& cx);
  void bind_actions(gui::Div& frame, gui::Context<CorvexApp>& cx);

  // ---- the command palette (palette.cpp)
  // Opens the palette over a snapshot of what the sidebar has loaded, or closes the one shown.
  void toggle_palette(bool new_tab, gui::Window& window, gui::Context<CorvexApp>& cx);
  void close_palette(gui::Window& window, gui::Context<CorvexApp>& cx);
  void on_palette_event(const palette::PaletteEvent& event, gui::Window& window, gui::Context<CorvexApp>& cx);
  // Carries out a registry command through its palette target; false for an id without one.
  bool run_palette_command(const std::string& id, gui::Window& window, gui::Context<CorvexApp>& cx);

  // ---- the app tab strip (tabs.cpp) and its menu and rename (tabs_menu.cpp)
  std::optional<gui::AnyElement> render_app_tabs(gui::Window& window, gui::Context<CorvexApp>& cx);
  gui::AnyElement render_app_tab(const state::AppTab& tab, std::uint8_t drop_side, bool show_workspace,
                                 gui::Window& window, gui::Context<CorvexApp>& cx);
  // The title and icon the strip shows for a tab, through the title cache.
  AppTabTitle app_tab_title(const state::AppTab& tab, gui::App& cx);
  // The title the sidebar's data gives a page (a space's tab, an overview); none for the others.
  std::optional<std::string> page_tab_title(const state::SavedPage& page, gui::App& cx) const;
  void activate_app_tab(const std::string& id, gui::Window& window, gui::Context<CorvexApp>& cx);
  void close_app_tab(const std::string& id, gui::Window& window, gui::Context<CorvexApp>& cx);
  void close_app_tab_holding(const std::string& id, gui::Window& window, gui::Context<CorvexApp>& cx);
  std::optional<std::size_t> app_tab_drop_index(const std::optional<std::string>& dragged, float x) const;
  // Shows the page of the active app tab.
  void show_active_app_tab(gui::Window& window, gui::Context<CorvexApp>& cx);
  // Opens `page` as a new app tab at `index` (after the last tab when none) and shows it; a
  // background tab (`activate` false) goes after the last background tab, else after the active
  // one, and shows nothing. At most 50 tabs; without a workspace key nothing happens.
  void open_in_new_app_tab(const state::SavedPage& page, std::optional<std::size_t> index, gui::Window& window,
                           gui::Context<CorvexApp>& cx, bool activate = true);
  std::optional<std::string> background_anchor;  // the tab last opened in the background
  void end_tab_hold(gui::Context<CorvexApp>& cx);
  void start_app_tab_rename(const std::string& id, gui::Window& window, gui::Context<CorvexApp>& cx);
  void finish_app_tab_rename(const std::string& id, std::optional<std::string> text, gui::Window& window,
                             gui::Context<CorvexApp>& cx);
  // Ends the edit of a tab name that is no longer drawn (its tab closed, or the strip went with it).
  void end_unseen_app_tab_rename(gui::Window& window, gui::Context<CorvexApp>& cx);
  std::vector<menu::MenuEntry> app_tab_menu(const std::string& id, bool pinned, bool named, gui::App& cx);

  // Shows the space's workbench, reusing the one shown for that space.
  void open_workbench(const std::string& space, std::optional<std::string> tab, std::optional<std::string> pane,
                      std::optional<std::string> conversation, bool canvas, gui::Window& window, gui::Context<CorvexApp>& cx);
  // A hub write of the sidebar ended: the workbench reloads its tabs.
  void on_data_changed(gui::Context<CorvexApp>& cx);
  void on_workbench_event(const views::workbench::WorkbenchEvent& event, gui::Window& window, gui::Context<CorvexApp>& cx);
  // The pages with views of their own (pages.cpp).
  void show_free_terminal(const std::string& id, gui::Window& window, gui::Context<CorvexApp>& cx);
  void on_free_terminal_event(const views::FreeTerminalEvent& event, gui::Window& window, gui::Context<CorvexApp>& cx);
  void show_document_file(const std::string& path, gui::Window& window, gui::Context<CorvexApp>& cx);
  void show_editor(const std::string& id, gui::Window& window, gui::Context<CorvexApp>& cx);
  void show_studio_conversation(const std::string& id, gui::Window& window, gui::Context<CorvexApp>& cx);
  // The window's handler of `corvex::OpenChecks` (checks.cpp): the pull request page on screen
  // opens its checks at the run and job; any other request opens its page there.
  void on_open_checks(const std::string& space, std::uint32_t number, std::optional<checks::CheckRunRef> run,
                      gui::Window& window, gui::Context<CorvexApp>& cx);
  // Follows the notifications' shared state: muted agents, and the agent a notification opens.
  void follow_notifications(gui::Window& window, gui::Context<CorvexApp>& cx);
  // Lets the current page take up the sidebar's data.
  void sync_page_from_sidebar(gui::Context<CorvexApp>& cx);
  // The page requests of a page view, answered in this root's window.
  template <class V>
  gui::Subscription subscribe_requests(const gui::Entity<V>& view, gui::Context<CorvexApp>& cx) {
    return cx.subscribe(view, [](CorvexApp& me, gui::Entity<V>&, const PageRequest& request, gui::Context<CorvexApp>& c) {
      if (gui::Window* w = c.app().window(me.window_id)) me.handle_page_request(request, *w, c);
    });
  }
 private:
  void show_workbench(const sidebar::OpenSpace& event, gui::Window& window, gui::Context<CorvexApp>& cx);
  void start_tasks(gui::Context<CorvexApp>& cx);
  void reopen_entry(state::ClosedEntry entry, gui::Window& window, gui::Context<CorvexApp>& cx);
};

// The pull request page's Checks tab (its pane made on first use), at the run and job when given.
void open_checks_on(const gui::Entity<pull_request::PullRequestPage>& page, std::optional<checks::CheckRunRef> run,
                    gui::App& app);

// Builds the onboarding view, starts its first loads and shows it in the root view's window,
// replacing any onboarding shown before. The only place an onboarding view is made.
void launch_onboarding(CorvexApp& root, gui::Window& window, gui::Context<CorvexApp>& cx);

// Runs `f(window, root, cx)` in an update of the root view inside its window; nothing when
// either is gone.
bool update_in_window(const gui::WeakEntity<CorvexApp>& root, gui::App& cx,
                      const std::function<void(CorvexApp&, gui::Window&, gui::Context<CorvexApp>&)>& f);

// The root view of a window, while it lives.
std::optional<gui::Entity<CorvexApp>> root_view_of(gui::App& cx, gui::WindowId window);

// The window root builder: the host the hosts file selects, its session file, the shared layout
// file and a new connection, around a new root view inside the kit's root.
gui::AnyView build_root_view(const launch::LaunchOptions& options, gui::Window& window, gui::App& cx);
// The kit's root around a window's root view: its dialogs, popovers and notifications.
gui::AnyView with_kit_root(gui::Entity<CorvexApp> root, gui::App& cx);
// Replaces the window's root with a new one for the host now selected.
void rebuild_root(gui::Window& window, gui::App& cx);

}  // namespace app
