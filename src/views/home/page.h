#pragma once
// The home page: a greeting, the composer that starts an agent in a chosen space (with files, a
// launch choice and a background mode), and what waits, works and was recent. It loads only the
// agent options; the root hands it its lists from the sidebar (`set_feeds`) and takes its starts
// as `page_request::AskAgent`.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/client.h"
#include "api/records/agent_options.h"
#include "gui/app.h"
#include "gui/clipboard.h"
#include "gui/element.h"
#include "kit/menu.h"
#include "kit/text_editor.h"
#include "state/home/lists.h"
#include "state/home/prefs.h"
#include "views/app/events.h"
#include "views/menu/menu.h"
#include "views/ui/icons.h"

namespace home {

// What the root copies out of the sidebar for the page.
struct HomeFeeds {
  std::vector<api::SpaceSummary> spaces;
  std::vector<api::ConversationSummary> conversations;
  std::vector<api::ShellAgent> shell_agents;
  std::vector<api::PullRequestGroup> pull_groups;
  std::vector<api::DocumentEntry> documents;
  std::vector<PickerGroup> groups;
  bool loaded = false;
};

class HomePage {
 public:
  using Event = app::PageRequest;

  HomePage(api::ApiClient client, std::filesystem::path prefs_path) : client(std::move(client)), prefs_path(std::move(prefs_path)) {}
  static gui::Entity<HomePage> make(gui::App& app, api::ApiClient client,
                                    std::filesystem::path prefs_path = HomePrefs::path());

  void set_feeds(HomeFeeds feeds, gui::Context<HomePage>& cx);
  std::optional<std::string> target_space() const { return home::target_space(target, groups); }
  std::string composer_text(const gui::App& app) const { return composer.read(app).text(); }
  bool can_send(const gui::App& app) const;

  void on_composer_event(const kit::EditorEvent& e, gui::Window& w, gui::Context<HomePage>& cx);
  void attach_files(gui::Window& w, gui::Context<HomePage>& cx);
  // Reads the clipboard; files and images become attachments, anything else is typed as text.
  void paste(gui::Context<HomePage>& cx);
  // True when the clipboard's entries gave files, which are then attached.
  bool paste_item(const gui::ClipboardItem& item, gui::Context<HomePage>& cx);
  void drop_files(const std::vector<std::filesystem::path>& paths, gui::Context<HomePage>& cx);
  void add_attachments(const std::vector<std::string>& paths, gui::Context<HomePage>& cx);
  void remove_attachment(std::size_t index, gui::Context<HomePage>& cx);
  void set_agent_pick(std::optional<AgentPick> pick, gui::Context<HomePage>& cx);
  void set_chat_mode(bool chat, gui::Context<HomePage>& cx);
  void on_background_toggle(bool on, gui::Context<HomePage>& cx);
  void save_draft(gui::Context<HomePage>& cx);
  void clear_composer(gui::Context<HomePage>& cx);
  void send(gui::Window& w, gui::Context<HomePage>& cx);
  // The root could not make the start last handed over: its text and the files that are still there
  // come back into an empty composer.
  void start_failed(gui::Context<HomePage>& cx);

  void toggle_picker(gui::Window& w, gui::Context<HomePage>& cx);
  void close_picker(gui::Context<HomePage>& cx);
  void pick_space(const std::string& id, gui::Context<HomePage>& cx);
  void on_picker_event(const kit::EditorEvent& e, gui::Context<HomePage>& cx);

  void open_launch_menu(gui::Window& w, gui::Context<HomePage>& cx);
  void open_model_menu(gui::Window& w, gui::Context<HomePage>& cx);
  void forget_menu(gui::Context<HomePage>& cx);

  gui::AnyElement render(gui::Window& w, gui::Context<HomePage>& cx);

  api::ApiClient client;
  std::filesystem::path prefs_path;
  // The root's lists.
  std::vector<api::SpaceSummary> spaces;
  std::vector<api::ConversationSummary> conversations;
  std::vector<api::ShellAgent> shell_agents;
  std::vector<api::PullRequestGroup> pull_groups;
  std::vector<api::DocumentEntry> documents;
  std::vector<PickerGroup> groups;
  bool loaded = false;
  bool settled = false;
  std::uint32_t feeds_set = 0;  // set_feeds calls
  std::chrono::steady_clock::time_point created_at;
  std::uint32_t greeting_hour = 12;
  std::string greeting_date;
  // The composer.
  gui::Entity<kit::TextEditor> composer;
  std::vector<std::string> attachments;
  std::optional<std::string> target;
  std::optional<AgentPick> agent;
  bool background = false;
  std::optional<std::string> error;
  std::optional<std::chrono::steady_clock::time_point> pending_since;
  std::optional<std::string> last_started;  // the composer's text of the last start handed over
  std::vector<std::string> last_files;       // and its attached files
  std::optional<std::string> last_left;      // what that start left of a text typed on after its prompt
  std::optional<gui::WindowId> shown_in;  // the window of the last draw, where Enter sends
  bool offered_focus = false;             // the first draw put the focus into the composer
  gui::FocusHandle page_focus;            // the page's own: Tab walks the stops inside it
  std::optional<api::AgentOptionsCatalog> agent_options;
  // The space picker.
  gui::Entity<kit::TextEditor> picker_query;
  bool picker_open = false;
  ui::BoundsCell picker_anchor;
  // The launch menus.
  ui::BoundsCell launch_bounds, model_bounds;
  std::optional<gui::Entity<kit::PopupMenu>> open_menu;
  // The button whose menu is open, and the button pressed while its own menu was open: that
  // press closes the menu, and its click does not open it again.
  enum class MenuButton : std::uint8_t { None, Launch, Model };
  MenuButton menu_button = MenuButton::None;
  MenuButton pressed_open = MenuButton::None;
  gui::Point<gui::Pixels> menu_at;
  gui::Subscription menu_dismissed;
  gui::Subscription composer_sub, picker_sub;
  gui::Task<void> options_task, settle_task, follow_task;
  // home.json is shared with a second program on the same app id: the page looks at it this
  // often while it lives and takes the other's choices (`take_file`), except while a save of its
  // own is on the way.
  static constexpr gui::Duration kFileLook = std::chrono::duration_cast<gui::Duration>(std::chrono::seconds(2));
  std::optional<std::filesystem::file_time_type> file_seen;  // the file's time at the last look
  std::uint64_t file_changes = 0;                            // this page's saves so far
  std::shared_ptr<std::atomic<int>> file_writing = std::make_shared<std::atomic<int>>(0);  // saves on the way
  void take_file(const HomePrefs& file, gui::Context<HomePage>& cx);

 private:
  HomePrefs prefs() const;
  void show_menu(const std::vector<menu::MenuEntry>& entries, MenuButton which, const gui::Bounds<gui::Pixels>& button, gui::Window& w,
                 gui::Context<HomePage>& cx);
};

// The menus of the launch choice, shared with the chat view: provider, account and caveman; model
// and effort. `on_pick` receives the complete new choice.
std::vector<menu::MenuEntry> launch_options_menu(const api::AgentOptionsCatalog& catalog, const AgentPick& pick, bool chat,
                                                 std::function<void(AgentPick, gui::Window&, gui::App&)> on_pick);
std::vector<menu::MenuEntry> mode_menu(const api::AgentOptionsCatalog& catalog, const AgentPick& pick,
                                       std::function<void(AgentPick, gui::Window&, gui::App&)> on_pick);
// The launch button's label: the provider's name (or the tool id) and the caveman mode.
std::string caveman_label(const AgentPick& pick, const api::AgentOptionsCatalog& catalog);
// Where a 240 px menu opens under a button: its right edge at the button's, at least 8 px in.
gui::Point<gui::Pixels> menu_position(const gui::Bounds<gui::Pixels>& button);
}  // namespace home
