#pragma once
// The app settings page: one section at a time of the settings that are not tied to a workspace,
// what this computer shows (mode, theme, zoom) and how the connected host runs agents. It loads
// the host's preferences, capacity, update status and optimisation status once when it is made,
// the providers each time their section is shown, and writes every change at once, one
// preference per request; otherwise it reloads only when asked to.
//
//   auto page = AppSettingsPage::make(cx, section, api::ApiClient(connection), window);
//   page.update(cx, [&](AppSettingsPage& p, auto& c) { p.show(other_section, c); });
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "api/client.h"
#include "gui/app.h"
#include "gui/element.h"
#include "state/pages.h"
#include "theme/setting.h"
#include "views/app/events.h"

namespace kit {
class TextEditor;
}

namespace app_settings {

class ColorPicker;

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
  // The provider list and the agent options; the page asks again each time the providers
  // section is shown anew.
  void load_providers(gui::Context<AppSettingsPage>& cx);
  // "Check again" of an optimisation status row: ignored while a check runs.
  void recheck_optimizations(gui::Context<AppSettingsPage>& cx);
  void apply_preferences(api::Preferences prefs, gui::Context<AppSettingsPage>& cx);

  // ---- writes (one preference each)
  void commit_storage_dir(gui::Context<AppSettingsPage>& cx);
  // `from_button`: a button's write ("Use default", "Use recommended"), whose answer fills the field
  // even while it has the focus (else leaving the field would send its old text again).
  void set_storage_dir(std::optional<std::string> folder, gui::Context<AppSettingsPage>& cx, bool from_button = false);
  void commit_agent_limit(gui::Context<AppSettingsPage>& cx);
  void set_agent_limit(std::optional<std::uint32_t> limit, gui::Context<AppSettingsPage>& cx, bool from_button = false);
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
  // How often the page looks at the "Ask which agent" file.
  static constexpr gui::Duration kAskLook = std::chrono::duration_cast<gui::Duration>(std::chrono::seconds(2));
  void set_theme_mode(theme::ThemeMode mode, gui::Context<AppSettingsPage>& cx);

  // ---- updates (updates_section.cpp)
  void load_updates(gui::Context<AppSettingsPage>& cx);
  // "Check for updates": ignored while a check is in flight.
  void check_updates(gui::Context<AppSettingsPage>& cx);
  // Asks the hub to install `version` and follows its status until it runs that version or the
  // install fails. A later install of the page takes over: the earlier one stops following.
  void install_update(std::string version, gui::Context<AppSettingsPage>& cx);
  std::vector<gui::AnyElement> render_updates(gui::Window& window, gui::Context<AppSettingsPage>& cx);

  // ---- providers (providers_section.cpp)
  // The hub starts the provider's sign-in in a new free terminal, which the page then opens.
  void sign_in_provider(const std::string& tool, gui::Context<AppSettingsPage>& cx);
  void toggle_provider(const std::string& tool, gui::Context<AppSettingsPage>& cx);

  // ---- the custom theme card (custom_theme.cpp)
  // A picker's change: the colour text is cut to "#rrggbb" and written when it reads and differs.
  void set_token_color(const std::string& key, const std::string& text, gui::Context<AppSettingsPage>& cx);
  // A Base chip: the preset starts over from that base (nothing for the chip already chosen).
  void set_theme_base(bool was_current, theme::ThemeBase base, gui::Context<AppSettingsPage>& cx);
  void reset_theme_colors(theme::ThemeBase base, gui::Context<AppSettingsPage>& cx);
  // The token drawn in a flash colour while the pointer is over its row; none ends the flash.
  void flash_token(std::optional<std::size_t> token, gui::Context<AppSettingsPage>& cx);

  // ---- what the page holds (read by its sections and by tests)
  api::ApiClient api;
  gui::WindowId window;
  // Tracked by the page's frame: whatever has the keys inside it loses them when the section goes.
  std::optional<gui::FocusHandle> focus_;
  std::optional<api::Preferences> prefs;
  std::optional<std::string> prefs_error;
  bool saving = false;
  std::optional<std::string> storage_text, default_storage_text, limit_text;
  std::optional<std::string> limit_error;
  std::optional<api::MachineCapacity> capacity;
  bool capacity_unmeasured = false;
  std::optional<api::UpdateStatus> updates;
  // Without a status: the host has no updates route (an older one), or why the load failed.
  bool updates_older = false;
  std::optional<std::string> updates_error;
  bool checking_updates = false;
  bool show_all_changes = false;
  std::set<std::string> expanded_changes;  // release entries whose open state the user flipped
  std::uint64_t install_run = 0;           // the install that follows the hub's status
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
  std::vector<gui::Entity<ColorPicker>> color_pickers;  // one per colour token, in token order
  bool pickers_stale = false;  // the colours changed from outside the pickers: refill them
  std::optional<std::size_t> flashed_token;
  gui::ScrollHandle scroll;
  std::uint32_t provider_loads = 0;

  gui::Entity<kit::TextEditor> storage_input, limit_input, theme_search;
  // The embedded sections, made the first time they are shown and kept while the page lives.
  std::optional<gui::AnyView> hosts_page, imports_panel, shortcuts_page, writing_page;
  std::optional<gui::AnyView> runners_page;

 private:
  // Runs `job` on the background executor and `done(page, result)` on the main thread, unless
  // the page is gone by then.
  template <class Job, class Done>
  void run(Job job, Done done, gui::Context<AppSettingsPage>& cx) {
    auto task = cx.background_spawn(std::move(job));
    cx.spawn([task = std::move(task), done = std::move(done)](gui::WeakEntity<AppSettingsPage> self,
                                                              gui::AsyncApp acx) mutable -> gui::Task<void> {
        auto result = co_await std::move(task);
        gui::App* app = acx.app();
        if (!app) co_return;
        self.update(*app, [&](AppSettingsPage& me, gui::Context<AppSettingsPage>& c) {
          done(me, std::move(result), c);
          c.notify();
        });
      }).detach();
  }
  // The common shape of an option write: the choice shows at once, the answer's fields go back
  // through `take`.
  enum class Copy : std::uint8_t { Fields, Whole };
  template <class Change, class Write, class Take>
  void write_option(Change change, Write write, Take take, gui::Context<AppSettingsPage>& cx, Copy copy = Copy::Fields,
                    std::function<void(const api::Preferences&)> answered = nullptr);
  void notify_failure(const std::string& text, gui::App& cx);
  // What a commit of each field would write now: nothing when the text is what the hub holds,
  // a folder (none for the host's default) or a valid limit otherwise.
  std::optional<std::optional<std::string>> storage_change(gui::App& cx) const;
  std::optional<std::uint32_t> limit_change(gui::App& cx) const;
  // The page is going while a field still holds an uncommitted change: its field hears no blur,
  // so the change is written as leaving the field would have written it.
  void commit_on_leave(gui::App& cx) const;
  void make_color_pickers(gui::Context<AppSettingsPage>& cx);
  // "Ask which agent" lives in a file a second program on the same app id shares: the page looks
  // at it while it lives, so its switch shows (and a click changes) what the file holds.
  void follow_ask_file(gui::Context<AppSettingsPage>& cx);
  void take_ask_file(bool ask, std::uint64_t picks, gui::Context<AppSettingsPage>& cx);
  gui::AnyView embedded(state::AppSettingsSection section, gui::Context<AppSettingsPage>& cx);

  state::AppSettingsSection section_;
  std::optional<gui::AnyView> sound_page_;  // the notifications section's page, made when first shown
  std::vector<gui::Subscription> subscriptions_;
  bool filling_ = false;  // the render is putting the hub's texts into the fields
  std::uint64_t ask_picks_ = 0;    // "Ask which agent" picks made on this page
  int ask_unconfirmed_ = 0;        // looks that may still read the file from before the last pick
  // A button's write was answered: the next render fills that field even if it has the focus.
  bool refill_storage_ = false, refill_limit_ = false;
};

// The label of the page's host for its header and group descriptions; none for this computer's.
std::optional<std::string> host_label(const api::ApiClient& api);

}  // namespace app_settings
