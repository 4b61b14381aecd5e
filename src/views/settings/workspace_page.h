#pragma once
// The settings page of one workspace: its icon, name and number of spaces, the folders the hub
// searches for git repositories, and its deletion. The workspace record comes from the sidebar's
// list (`set_workspaces`); the page loads only its discovery settings. Every change is one hub
// call on the background executor; its failure stands under the control it came from.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/client.h"
#include "api/records/discovery.h"
#include "api/records/listing.h"
#include "gui/app.h"
#include "gui/element.h"
#include "state/pages.h"
#include "views/app/events.h"
#include "views/ui/icons.h"

namespace kit {
class TextEditor;
class PopupMenu;
}  // namespace kit

namespace settings_page {

class SettingsPage {
 public:
  using Event = app::PageRequest;

  static gui::Entity<SettingsPage> make(gui::App& cx, api::ApiClient client, std::string workspace_id);
  SettingsPage(api::ApiClient client, std::string workspace_id);

  state::PageLocation location() const { return state::page::Settings{workspace_id}; }
  // The sidebar's workspace list: the page's record, its name into the field when it changed, and
  // the workspace a deletion switches to; `picture` is the workspace's downloaded icon, if any.
  void set_workspaces(const std::vector<api::WorkspaceSummary>& workspaces, bool loaded, gui::Context<SettingsPage>& cx,
                      std::shared_ptr<const api::Image> picture = nullptr);

  gui::AnyElement render(gui::Window& window, gui::Context<SettingsPage>& cx);

  void commit_name(gui::Context<SettingsPage>& cx);
  void reset_icon(gui::Context<SettingsPage>& cx);
  void toggle_icon_menu(gui::Window& window, gui::Context<SettingsPage>& cx);
  void load_discovery(gui::Context<SettingsPage>& cx);
  void save_discovery(json::Value change, gui::Context<SettingsPage>& cx);
  void apply_discovery(api::DiscoveryListing listing);
  void commit_folders(gui::Context<SettingsPage>& cx);
  void confirm_delete(gui::Window& window, gui::Context<SettingsPage>& cx);
  // When the page goes: the name and folders typed and not sent yet, straight to the hub.
  void send_unsaved(gui::App& cx);

  api::ApiClient client;
  std::string workspace_id;
  std::optional<api::WorkspaceSummary> workspace;
  std::shared_ptr<const api::Image> picture;
  std::optional<std::string> other_workspace_id;
  std::optional<std::string> pending_name, name_error, icon_error;
  std::optional<api::DiscoveryListing> discovery;
  std::optional<std::string> pending_folders, discovery_error;
  // What the last writes sent, so that leaving the page before the new name or folders come back
  // does not send them again. The folders stay also when refused; the name is cleared then, as
  // its refusal shows under the field until the user types.
  std::optional<std::string> name_in_flight;
  std::optional<std::vector<std::string>> roots_in_flight;
  bool workspaces_loaded = false;
  bool busy = false;
  gui::Entity<kit::TextEditor> name_input, folders_input;
  gui::ScrollHandle scroll;
  ui::BoundsCell icon_bounds = std::make_shared<gui::Bounds<gui::Pixels>>();
  std::optional<gui::Entity<kit::PopupMenu>> icon_menu;

 private:
  template <class Job, class Done>
  void run(Job job, Done done, gui::Context<SettingsPage>& cx);
  std::vector<gui::Subscription> subscriptions_;
  gui::Subscription icon_menu_dismissed_, release_;
};

}  // namespace settings_page
