#pragma once
// The app settings page: one section at a time of the settings that are not tied to a workspace,
// what this computer shows (mode, theme, zoom) and how the connected host runs agents. It loads
// the host's preferences, capacity, optimisation status and providers once when it is made and
// writes every change at once, one preference per request; it reloads only when asked to.
//
//   auto page = AppSettingsPage::make(cx, section, api::ApiClient(connection), window);
//   page.update(cx, [&](AppSettingsPage& p, auto& c) { p.show(other_section, c); });
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/client.h"
#include "gui/app.h"
#include "gui/element.h"
#include "state/pages.h"
#include "theme/setting.h"
#include "views/app_events.h"

namespace kit {
class TextEditor;
}

namespace app_settings {

class AppSettingsPage {
 public:
  using Event = app::PageRequest;

  static gui::Entity<AppSettingsPage> make(gui::App& cx, state::AppSettingsSection section, api::ApiClient api,
                                           gui::WindowId window);
  AppSettingsPage(state::AppSettingsSection section, api::ApiClient api, gui::WindowId window);

  // Shows another section; the page and what it loaded stay.
  void show(state::AppSettingsSection section, gui::Context<AppSettingsPage>& cx);
  state::AppSettingsSection section() const { return section_; }
  state::PageLocation location() const { return state::page::AppSettings{section_}; }

  gui::AnyElement render(gui::Window& window, gui::Context<AppSettingsPage>& cx);

  // ---- loads
  void load_preferences(gui::Context<AppSettingsPage>& cx);
  void load_optimizations(gui::Context<AppSettingsPage>& cx);
  void load_providers(gui::Context<AppSettingsPage>& cx);
  // "Check again" of an optimisation status row: ignored while a check runs.
  void recheck_optimizations(gui::Context<AppSettingsPage>& cx);
  void apply_preferences(api::Preferences prefs, gui::Context<AppSettingsPage>& cx);

  // ---- writes (one preference each)
  void commit_storage_dir(gui::Context<AppSettingsPage>& cx);
  void set_storage_dir(std::optional<std::string> folder, gui::Context<AppSettingsPage>& cx);
  void commit_agent_limit(gui::Context<AppSettingsPage>& cx);
  void set_agent_limit(std::optional<std::uint32_t> limit, gui::Context<AppSettingsPage>& cx);
  void set_tab_naming(api::TabNaming naming, gui::Context<AppSettingsPage>& cx);
  void set_agent_launcher(bool direct, gui::Context<AppSettingsPage>& cx);
  void set_agent_memory(bool on, gui::Context<AppSettingsPage>& cx);
  void set_stop_jobs(bool on, gui::Context<AppSettingsPage>& cx);
  void set_corvex_first(bool on, gui::Context<AppSettingsPage>& cx);
  void set_rtk(bool on, gui::Context<AppSettingsPage>& cx);
  void set_caveman(std::optional<std::string> level, gui::Context<AppSettingsPage>& cx);
  void set_agent_default(const std::string& key, gui::Context<AppSettingsPage>& cx);
  // Local choices of this computer.
  void set_interface_mode(api::AppMode mode, gui::Context<AppSettingsPage>& cx);
  void set_ask_agent(bool ask, gui::Context<AppSettingsPage>& cx);
  void set_theme_mode(theme::ThemeMode mode, gui::Context<AppSettingsPage>& cx);

  // ---- what the page holds (read by its sections and by tests)
  api::ApiClient api;
  gui::WindowId window;
  std::optional<api::Preferences> prefs;
  std::optional<std::string> prefs_error;
  bool saving = false;
  std::optional<std::string> storage_text, default_storage_text, limit_text;
  std::optional<std::string> limit_error;
  std::optional<api::MachineCapacity> capacity;
  bool capacity_unmeasured = false;
  std::optional<api::UpdateStatus> updates;
  std::optional<api::AgentOptimizationsStatus> optimizations;
  std::optional<api::AgentMemoryStatus> memory_status;
  bool optimizations_failed = false;
  bool rechecking = false;
  std::optional<std::vector<api::ProviderStatus>> providers;
  std::optional<std::string> providers_error;
  std::optional<api::AgentOptionsCatalog> agent_options;
  std::optional<std::string> expanded_provider;
  bool ask_agent = false;
  theme::ThemeSetting theme;
  gui::ScrollHandle scroll;
  std::uint32_t provider_loads = 0;

  gui::Entity<kit::TextEditor> storage_input, limit_input, theme_search;
  // The embedded sections, made the first time they are shown and kept while the page lives.
  std::optional<gui::AnyView> hosts_page, imports_panel, shortcuts_page;

 private:
  // Runs `job` on the background executor and `done(page, result)` on the main thread, unless
  // the page is gone by then.
  template <class Job, class Done>
  void run(Job job, Done done, gui::Context<AppSettingsPage>& cx);
  // The common shape of an option write: the choice shows at once, the answer's fields go back
  // through `take`.
  template <class Change, class Write, class Take>
  void write_option(Change change, Write write, Take take, gui::Context<AppSettingsPage>& cx);
  void notify_failure(const std::string& text, gui::App& cx);
  gui::AnyView embedded(state::AppSettingsSection section, gui::Context<AppSettingsPage>& cx);

  state::AppSettingsSection section_;
  std::optional<gui::AnyView> sound_page_;  // the notifications section's page, made when first shown
  std::vector<gui::Subscription> subscriptions_;
  bool filling_ = false;  // the render is putting the hub's texts into the fields
};

// The label of the page's host for its header and group descriptions; none for this computer's.
std::optional<std::string> host_label(const api::ApiClient& api);

}  // namespace app_settings
