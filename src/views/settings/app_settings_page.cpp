#include "views/settings/app_settings_page.h"

#include "gui/window.h"
#include "api/failure.h"
#include "kit/root.h"
#include "kit/text_editor.h"
#include "remote/connection.h"
#include "state/settings/nav.h"
#include "state/shell_prefs.h"
#include "base/unicode_text.h"
#include "state/workbench/titles.h"
#include "theme/setting.h"
#include "hosts/registry_hub.h"
#include "views/pickers/icon_picker.h"
#include "views/file_view/imports_panel.h"
#include "views/hosts/page.h"
#include "views/settings/rows.h"
#include "views/settings/app_settings_sections.h"
#include "views/settings/app_settings_texts.h"
#include "views/settings/runners_settings.h"
#include "views/settings/shortcuts_settings.h"
#include "views/settings/writing_settings.h"
#include "views/settings/sound_settings.h"
#include "views/ui/common.h"
#include "views/ui/page_header.h"
#include "views/ui/rows.h"
#include "views/ui/zoomed_input.h"

namespace app_settings {

using state::AppSettingsSection;

namespace {

gui::Entity<kit::TextEditor> new_input(gui::App& cx) {
  kit::EditorOptions o = kit::EditorOptions::input();
  o.frameless = true;
  return ui::zoomed_input(cx, std::move(o), {.font_size = 12});
}

void set_input(const gui::Entity<kit::TextEditor>& input, const std::string& text, gui::App& cx) {
  input.update(cx, [&](kit::TextEditor& e, gui::Context<kit::TextEditor>& c) { e.set_text(text, c); });
}

// What the optimisation load brings back: the full status, or only the memory part from an
// older host.
struct OptimizationAnswer {
  std::optional<api::AgentOptimizationsStatus> all;
  std::optional<api::AgentMemoryStatus> memory;
  bool failed = false;
};

struct ProvidersAnswer {
  api::Result<std::vector<api::ProviderStatus>> providers;
  std::optional<api::AgentOptionsCatalog> options;
};

}  // namespace

gui::Entity<AppSettingsPage> AppSettingsPage::make(gui::App& cx, AppSettingsSection section, api::ApiClient api,
                                                   gui::WindowId window) {
  auto page = cx.new_entity<AppSettingsPage>([&](gui::Context<AppSettingsPage>& c) {
    AppSettingsPage p(section, std::move(api), window);
    p.storage_input = new_input(c.app());
    p.limit_input = new_input(c.app());
    p.theme_search = ui::search_input(c.app(), gui::SharedString("Filter themes"));
    return p;
  });
  page.update(cx, [](AppSettingsPage& p, gui::Context<AppSettingsPage>& c) {
    // Both fields commit on Enter or when they lose focus; typing clears their error.
    auto on_field = [](bool storage) {
      return [storage](AppSettingsPage& me, gui::Entity<kit::TextEditor>&, const kit::EditorEvent& e,
                       gui::Context<AppSettingsPage>& pc) {
        using K = kit::EditorEvent::Kind;
        if (e.kind == K::Change) {
          // Filling the field from the hub's answer is no typing of the user's.
          if (me.filling_) return;
          auto& error = storage ? me.prefs_error : me.limit_error;
          if (error) {
            error.reset();
            pc.notify();
          }
          pc.notify();
        } else if (e.kind == K::Enter || e.kind == K::Blur) {
          if (storage) me.commit_storage_dir(pc);
          else me.commit_agent_limit(pc);
        }
      };
    };
    // Leaving the page (Escape, a shortcut) sends its rows no hover leave either, nor its fields a blur.
    p.subscriptions_.push_back(c.on_release([](AppSettingsPage& me, gui::App& app) {
      if (me.flashed_token) theme::preview_slot(false, 0, app);
      me.commit_on_leave(app);
    }));
    p.subscriptions_.push_back(c.subscribe(p.storage_input, on_field(true)));
    p.subscriptions_.push_back(c.subscribe(p.limit_input, on_field(false)));
    p.subscriptions_.push_back(c.subscribe(p.theme_search, [](AppSettingsPage&, gui::Entity<kit::TextEditor>&, const kit::EditorEvent& e,
                                                              gui::Context<AppSettingsPage>& pc) {
      if (e.kind == kit::EditorEvent::Kind::Change) pc.notify();
    }));

    // Loads, in this order: capacity, updates, preferences, optimisations, providers.
    p.run([api = p.api] { return api.get_machine_capacity(); },
          [](AppSettingsPage& me, api::Result<api::MachineCapacity> r, gui::Context<AppSettingsPage>&) {
            if (r) me.capacity = std::move(*r);
            else me.capacity_unmeasured = true;
          },
          c);
    p.load_updates(c);
    p.load_preferences(c);
    p.load_optimizations(c);
    p.theme = theme::load(theme::file_path(state::app_id()));
    p.make_color_pickers(c);
    // A theme that a second program chose and this one took from the file shows as chosen here,
    // and the custom card's colours are that program's.
    std::optional<theme::StoredSetting> applied = theme::stored_setting();
    p.subscriptions_.push_back(c.observe_global<theme::KitTheme>(
        [seen = applied ? std::optional(applied->setting) : std::nullopt](AppSettingsPage& me, gui::Context<AppSettingsPage>& pc) mutable {
      // Only a setting applied since the page opened counts: zoom and hover previews also pass here.
      std::optional<theme::StoredSetting> now = theme::stored_setting();
      if (!now || now->setting == seen) return;
      seen = now->setting;
      if (now->setting == me.theme) return;
      me.theme = now->setting;
      me.pickers_stale = true;
      pc.notify();
    }));
    p.ask_agent = state::agent_ask::load(state::agent_ask::file_path());
    p.follow_ask_file(c);
    // The providers load when their section is shown, here or on a later switch.
    if (p.section_ == AppSettingsSection::Providers) p.load_providers(c);
  });
  return page;
}

AppSettingsPage::AppSettingsPage(AppSettingsSection section, api::ApiClient api, gui::WindowId window)
    : api(std::move(api)), window(window), section_(section) {}

void AppSettingsPage::show(AppSettingsSection section, gui::Context<AppSettingsPage>& cx) {
  if (section_ == section) return;
  // The field being typed in goes with its section and hears no blur: leaving commits it as one would.
  if (gui::Window* w = cx.app().window(window)) {
    const bool limit = limit_input.read(cx).focus_handle().is_focused(*w);
    const bool storage = !limit && storage_input.read(cx).focus_handle().is_focused(*w);
    if (limit || storage) {
      // Unfocused first, so that a later switch does not send it again.
      w->blur();
      if (limit) commit_agent_limit(cx);
      else commit_storage_dir(cx);
    } else if (focus_ && focus_->contains_focused(*w)) {
      // A section's own field or recorder (writing, shortcuts) commits or ends on its blur.
      w->blur();
    }
  }
  section_ = section;
  scroll.set_offset({});
  // The token rows go without a hover leave: their flash goes with them.
  if (flashed_token) flash_token(std::nullopt, cx);
  // Each visit of the providers section asks again, so a failed load can be retried by coming back.
  if (section == AppSettingsSection::Providers) load_providers(cx);
  // Coming back to the import section asks the host again: the tools may have left new sessions.
  if (section == AppSettingsSection::Import && imports_panel)
    if (auto panel = imports_panel->downcast<imports::ImportsPanel>())
      panel->update(cx, [](imports::ImportsPanel& p, gui::Context<imports::ImportsPanel>& c) { p.refresh_status(c); });
  cx.notify();
}

// ---- loads

void AppSettingsPage::load_preferences(gui::Context<AppSettingsPage>& cx) {
  run([api = api] { return api.get_preferences(); },
      [](AppSettingsPage& me, api::Result<api::Preferences> r, gui::Context<AppSettingsPage>& c) {
        if (r) me.apply_preferences(std::move(*r), c);
        else me.prefs_error = api::shown_reason(r.error());
      },
      cx);
}

void AppSettingsPage::load_optimizations(gui::Context<AppSettingsPage>& cx) {
  run(
      [api = api] {
        OptimizationAnswer out;
        // The whole status carries its memory part; only an older host is asked for memory alone.
        if (auto all = api.get_agent_optimizations()) {
          out.memory = all->memory;
          out.all = std::move(*all);
        } else if (auto memory = api.get_agent_memory()) {
          out.memory = std::move(*memory);
        } else {
          out.failed = true;
        }
        return out;
      },
      [](AppSettingsPage& me, OptimizationAnswer a, gui::Context<AppSettingsPage>&) {
        me.rechecking = false;
        if (a.failed) {
          // A status from an earlier check stays; only a page that never had one says it failed.
          me.optimizations_failed = !me.memory_status;
          return;
        }
        me.optimizations_failed = false;
        me.memory_status = std::move(a.memory);
        me.optimizations = std::move(a.all);
      },
      cx);
}

void AppSettingsPage::recheck_optimizations(gui::Context<AppSettingsPage>& cx) {
  if (rechecking) return;
  rechecking = true;
  cx.notify();
  load_optimizations(cx);
}

void AppSettingsPage::load_providers(gui::Context<AppSettingsPage>& cx) {
  ++provider_loads;
  run(
      [api = api] {
        // One after the other: the options are asked for whatever the providers gave.
        ProvidersAnswer out{api.get_providers(), std::nullopt};
        if (auto options = api.get_agent_options()) out.options = std::move(*options);
        return out;
      },
      [](AppSettingsPage& me, ProvidersAnswer a, gui::Context<AppSettingsPage>&) {
        // A failed load keeps the list loaded before, for when the error clears.
        if (a.providers) {
          me.providers_error.reset();
          me.providers = std::move(*a.providers);
        } else {
          me.providers_error = api::shown_reason(a.providers.error());
        }
        // Options that failed to load are silent: only the choices that need them notice.
        me.agent_options = std::move(a.options);
      },
      cx);
}

void AppSettingsPage::apply_preferences(api::Preferences answer, gui::Context<AppSettingsPage>& cx) {
  storage_text = answer.custom_storage_dir ? answer.storage_dir : std::string();
  default_storage_text = answer.default_storage_dir;
  limit_text = answer.agent_limit ? std::optional<std::string>(std::to_string(*answer.agent_limit)) : std::nullopt;
  tab_rows::set_naming_mode(tab_naming_of(answer.tab_naming));
  prefs = std::move(answer);
  cx.notify();
}

// ---- writes

void AppSettingsPage::notify_failure(const std::string& text, gui::App& cx) {
  if (gui::Window* w = cx.window(window)) kit::push_notification(*w, cx, gui::SharedString(text));
}

// An option write: `change` sets the chosen value in the page's copy at once, `write(api)` is the
// hub call, and on success `take(prefs, answer)` copies the written fields back (or the answer
// replaces the copy whole, loaded or not, for `Copy::Whole`), then `answered` sees the answer. On
// failure the page says so and puts back what it showed before the choice, unless a later choice
// changed it since. Either way the root hears that a setting changed.
template <class Change, class Write, class Take>
void AppSettingsPage::write_option(Change change, Write write, Take take, gui::Context<AppSettingsPage>& cx, Copy copy,
                                   std::function<void(const api::Preferences&)> answered) {
  std::optional<api::Preferences> before = prefs;
  if (prefs) change(*prefs);
  std::optional<api::Preferences> chosen = prefs;
  run([api = api, write = std::move(write)] { return write(api); },
      [before = std::move(before), chosen = std::move(chosen), take = std::move(take), copy, answered = std::move(answered)](
          AppSettingsPage& me, api::Result<api::Preferences> r, gui::Context<AppSettingsPage>& c) {
        // The answer belongs to the page's window; without one it is dropped.
        if (!c.app().window(me.window)) return;
        c.emit(app::PageRequest(app::page_request::SettingsChanged{}));
        if (r) {
          if (answered) answered(*r);
          // A whole record may carry what another program changed: the fields take it too, or
          // leaving the page would write their older texts back over it.
          if (copy == Copy::Whole) me.apply_preferences(std::move(*r), c);
          else if (me.prefs) take(*me.prefs, *r);
          return;
        }
        me.notify_failure(api::shown_reason(r.error()), c.app());
        if (!me.prefs || !chosen || !before) return;
        // The written fields as this choice left them, and as they were before it.
        api::Preferences mine = *me.prefs;
        take(mine, *chosen);
        if (!(mine == *me.prefs)) return;
        take(*me.prefs, *before);
      },
      cx);
  cx.notify();
}

std::optional<std::optional<std::string>> AppSettingsPage::storage_change(gui::App& cx) const {
  if (!prefs) return std::nullopt;
  std::string saved = prefs->custom_storage_dir ? prefs->storage_dir : std::string();
  std::string typed(unicode_text::trim(storage_input.read(cx).text()));
  if (typed == saved) return std::nullopt;
  return typed.empty() ? std::optional<std::string>() : std::optional<std::string>(typed);
}

std::optional<std::uint32_t> AppSettingsPage::limit_change(gui::App& cx) const {
  if (!prefs) return std::nullopt;
  std::optional<std::uint32_t> n = parse_limit(limit_input.read(cx).text(), limit_max(capacity));
  if (!n || prefs->agent_limit == n) return std::nullopt;
  return n;
}

void AppSettingsPage::commit_on_leave(gui::App& cx) const {
  // A write in flight drops a second commit, as it does while the page is there.
  if (saving) return;
  // No page is left to show the answer: only a failure is told, in the window.
  auto send = [&](auto write, std::string words) {
    auto task = cx.background_spawn(std::move(write));
    cx.spawn([task = std::move(task), words = std::move(words), id = window](gui::AsyncApp acx) mutable -> gui::Task<void> {
        auto answer = co_await std::move(task);
        gui::App* app = acx.app();
        if (!app || answer) co_return;
        if (gui::Window* w = app->window(id))
          kit::push_notification(*w, *app, gui::SharedString(api::failure_text(words, answer.error())));
      }).detach();
  };
  // A field showing the hub's refusal holds what the hub would not take: going is no new attempt
  // (typing clears the refusal, and then the text is a new change again).
  if (auto folder = storage_change(cx); folder && !prefs_error)
    send([api = api, folder = *folder] { return api.patch_preferences_storage_dir(folder); }, "Storage folder not saved");
  if (auto limit = limit_change(cx); limit && !limit_error)
    send([api = api, limit] { return api.patch_preferences_agent_limit(limit); }, "Agents at once not saved");
}

void AppSettingsPage::commit_storage_dir(gui::Context<AppSettingsPage>& cx) {
  if (saving) return;
  if (auto folder = storage_change(cx.app())) set_storage_dir(*folder, cx);
}

void AppSettingsPage::set_storage_dir(std::optional<std::string> folder, gui::Context<AppSettingsPage>& cx, bool from_button) {
  saving = true;
  prefs_error.reset();
  cx.notify();
  std::string committed = storage_input.read(cx).text();
  run([api = api, folder] { return api.patch_preferences_storage_dir(folder); },
      [from_button, committed](AppSettingsPage& me, api::Result<api::Preferences> r, gui::Context<AppSettingsPage>& c) {
        me.saving = false;
        if (!r) {
          me.prefs_error = api::shown_reason(r.error());
          return;
        }
        me.apply_preferences(std::move(*r), c);
        // The field shows the folder as the hub saved it, unless the user typed on since the
        // commit; else leaving it would send the same folder again in the form it was typed.
        me.refill_storage_ = from_button || me.storage_input.read(c).text() == committed;
      },
      cx);
}

void AppSettingsPage::commit_agent_limit(gui::Context<AppSettingsPage>& cx) {
  if (!prefs || saving) return;
  std::string typed = limit_input.read(cx).text();
  std::uint32_t max = limit_max(capacity);
  std::optional<std::uint32_t> n = parse_limit(typed, max);
  if (!n) {
    // An untouched empty field (a host without a saved limit) is no request for a new one.
    if (unicode_text::trim(typed).empty() && !prefs->agent_limit) return;
    limit_error = limit_range_error(max);
    cx.notify();
    return;
  }
  if (prefs->agent_limit == n) return;
  set_agent_limit(n, cx);
}

void AppSettingsPage::set_agent_limit(std::optional<std::uint32_t> limit, gui::Context<AppSettingsPage>& cx, bool from_button) {
  if (saving) return;
  saving = true;
  limit_error.reset();
  cx.notify();
  std::string committed = limit_input.read(cx).text();
  run([api = api, limit] { return api.patch_preferences_agent_limit(limit); },
      [from_button, committed](AppSettingsPage& me, api::Result<api::Preferences> r, gui::Context<AppSettingsPage>& c) {
        me.saving = false;
        if (!r) {
          me.limit_error = api::shown_reason(r.error());
          return;
        }
        me.apply_preferences(std::move(*r), c);
        // Without a saved limit the field is empty, which leaving it does not send.
        if (from_button && !me.limit_text) me.limit_text = std::string();
        // As for the folder: the number the hub saved, unless the user typed on since.
        if (from_button || me.limit_input.read(c).text() == committed) me.refill_limit_ = me.limit_text.has_value();
      },
      cx);
}

void AppSettingsPage::set_tab_naming(api::TabNaming naming, gui::Context<AppSettingsPage>& cx) {
  write_option([naming](api::Preferences& p) { p.tab_naming = std::string(api::wire_name(naming)); },
               [naming](const api::ApiClient& a) { return a.patch_preferences_tab_naming(naming); },
               [](api::Preferences& p, const api::Preferences& answer) { p.tab_naming = answer.tab_naming; }, cx,
               Copy::Fields,
               // Tab titles follow the hub's answer, also one that comes before the preferences.
               [](const api::Preferences& answer) { tab_rows::set_naming_mode(tab_naming_of(answer.tab_naming)); });
}

void AppSettingsPage::set_agent_launcher(bool direct, gui::Context<AppSettingsPage>& cx) {
  std::string wire = direct ? "direct" : "seats";
  write_option([wire](api::Preferences& p) { p.agent_launcher = wire; },
               [wire](const api::ApiClient& a) { return a.patch_preferences_agent_launcher(wire); },
               [](api::Preferences& p, const api::Preferences& answer) { p.agent_launcher = answer.agent_launcher; }, cx);
}

void AppSettingsPage::set_agent_memory(bool on, gui::Context<AppSettingsPage>& cx) {
  write_option([on](api::Preferences& p) { p.agent_memory = on; },
               [on](const api::ApiClient& a) { return a.patch_preferences_agent_memory(on); },
               [](api::Preferences& p, const api::Preferences& answer) { p.agent_memory = answer.agent_memory; }, cx);
}

void AppSettingsPage::set_stop_jobs(bool on, gui::Context<AppSettingsPage>& cx) {
  write_option([on](api::Preferences& p) { p.agent_stop_jobs = on; },
               [on](const api::ApiClient& a) { return a.patch_preferences_agent_stop_jobs(on); },
               [](api::Preferences& p, const api::Preferences& answer) { p.agent_stop_jobs = answer.agent_stop_jobs; }, cx);
}

void AppSettingsPage::set_corvex_first(bool on, gui::Context<AppSettingsPage>& cx) {
  write_option([on](api::Preferences& p) { p.agent_corvex_first = on; },
               [on](const api::ApiClient& a) { return a.patch_preferences_agent_corvex_first(on); },
               [](api::Preferences& p, const api::Preferences& answer) {
                 p.agent_corvex_first = answer.agent_corvex_first;
                 p.corvex_first_guidance = answer.corvex_first_guidance;
               },
               cx);
}

void AppSettingsPage::set_rtk(bool on, gui::Context<AppSettingsPage>& cx) {
  auto change = [on](api::Preferences& p) {
    if (!p.agent_rtk) p.agent_rtk.emplace();
    (*p.agent_rtk)["claude"] = on;
  };
  auto take = [](api::Preferences& p, const api::Preferences& answer) {
    p.agent_rtk = answer.agent_rtk;
    p.agent_caveman = answer.agent_caveman;
  };
  write_option(change, [on](const api::ApiClient& a) { return a.patch_preferences_agent_rtk("claude", on); }, take, cx);
}

void AppSettingsPage::set_caveman(std::optional<std::string> level, gui::Context<AppSettingsPage>& cx) {
  auto change = [level](api::Preferences& p) { p.agent_caveman = api::ThreeState(level); };
  auto take = [](api::Preferences& p, const api::Preferences& answer) {
    p.agent_rtk = answer.agent_rtk;
    p.agent_caveman = answer.agent_caveman;
  };
  write_option(change, [level](const api::ApiClient& a) { return a.patch_preferences_agent_caveman(level); }, take, cx);
}

void AppSettingsPage::set_agent_default(const std::string& key, gui::Context<AppSettingsPage>& cx) {
  // The answer is the host's whole record: the default and what it says about it come back together.
  write_option([key](api::Preferences& p) { p.agent_default = key; },
               [key](const api::ApiClient& a) { return a.patch_preferences_agent_default(key); },
               [](api::Preferences& p, const api::Preferences& answer) { p.agent_default = answer.agent_default; }, cx,
               Copy::Whole);
}

void AppSettingsPage::set_interface_mode(api::AppMode mode, gui::Context<AppSettingsPage>& cx) {
  state::app_mode::set(mode, [] {}, cx.app());
  cx.notify();
}

void AppSettingsPage::follow_ask_file(gui::Context<AppSettingsPage>& cx) {
  cx.spawn([](gui::WeakEntity<AppSettingsPage> self, gui::AsyncApp acx) -> gui::Task<void> {
    for (;;) {
      co_await acx.timer(kAskLook);
      std::uint64_t picks = 0;
      if (!self.update(acx, [&](AppSettingsPage& me, gui::Context<AppSettingsPage>&) { picks = me.ask_picks_; })) co_return;
      auto look = acx.background_spawn([] { return state::agent_ask::load(state::agent_ask::file_path()); });
      const bool ask = co_await look;
      if (!self.update(acx, [&](AppSettingsPage& me, gui::Context<AppSettingsPage>& c) { me.take_ask_file(ask, picks, c); }))
        co_return;
    }
  }).detach();
}

void AppSettingsPage::take_ask_file(bool ask, std::uint64_t picks, gui::Context<AppSettingsPage>& cx) {
  // A pick made while the file was read: the read is older than it.
  if (picks != ask_picks_) return;
  if (ask == ask_agent) {
    ask_unconfirmed_ = 0;
    return;
  }
  // The pick's own write may not have landed yet.
  if (ask_unconfirmed_ > 0) {
    --ask_unconfirmed_;
    return;
  }
  ask_agent = ask;
  cx.notify();
}

void AppSettingsPage::set_ask_agent(bool ask, gui::Context<AppSettingsPage>& cx) {
  ++ask_picks_;
  ask_unconfirmed_ = 2;
  ask_agent = ask;
  state::agent_ask::save_soon(ask, state::agent_ask::file_path(), cx.app());
  cx.notify();
}

void AppSettingsPage::set_theme_mode(theme::ThemeMode mode, gui::Context<AppSettingsPage>& cx) {
  auto same = [&](const theme::ThemeMode& m) {
    return m.kind == mode.kind && (mode.kind != theme::ThemeMode::Kind::Named || m.index == mode.index);
  };
  const std::filesystem::path path = theme::file_path(state::app_id());
  if (same(theme.mode)) {
    // The page's own choice: another process of the program may have chosen another one since,
    // and then this click puts this one back. When the file agrees there is nothing to write.
    theme::ThemeSetting shared = theme::load(path);
    if (same(shared.mode)) return;
    theme::reread_file(shared, path);
    theme = std::move(shared);
  }
  theme.mode = mode;
  pickers_stale = true;
  theme::save_prefs(theme, cx.app(), path);
  gui::App& app = cx.app();
  if (gui::Window* w = app.window(window)) w->refresh();
  cx.notify();
}

// ---- the frame

gui::AnyView AppSettingsPage::embedded(AppSettingsSection section, gui::Context<AppSettingsPage>& cx) {
  if (section == AppSettingsSection::Shortcuts) {
    if (!shortcuts_page) shortcuts_page = gui::AnyView(shortcuts_settings::ShortcutsSettings::make(cx.app()));
    return *shortcuts_page;
  }
  if (section == AppSettingsSection::Writing) {
    if (!writing_page) writing_page = gui::AnyView(writing_settings::WritingSettings::make(cx.app(), api));
    return *writing_page;
  }
  if (section == AppSettingsSection::Runners) {
    if (!runners_page) runners_page = gui::AnyView(runners_settings::RunnersSettings::make(cx.app(), api, window));
    return *runners_page;
  }
  if (section == AppSettingsSection::Import) {
    if (!imports_panel) {
      auto panel = imports::ImportsPanel::make(cx.app(), api, std::nullopt, true);
      panel.update(cx, [](imports::ImportsPanel& p, gui::Context<imports::ImportsPanel>& c) { p.refresh_status(c); });
      imports_panel = gui::AnyView(panel);
    }
    return *imports_panel;
  }
  if (section == AppSettingsSection::Notifications) {
    if (!sound_page_) sound_page_ = gui::AnyView(sound_settings::SoundSettings::make(cx.app()));
    return *sound_page_;
  }
  using views::pages::hosts::HostsSettings;
  if (!hosts_page) {
    auto hosts = cx.new_entity<HostsSettings>([](gui::Context<HostsSettings>& c) { return HostsSettings(c); });
    // "Add a host…" goes to the root, which opens the add-host dialog with no link.
    subscriptions_.push_back(cx.subscribe(hosts, [](AppSettingsPage&, gui::Entity<HostsSettings>&,
                                                    const views::pages::hosts::AddHost&, gui::Context<AppSettingsPage>& c) {
      c.emit(app::PageRequest(app::page_request::AddHost{}));
    }));
    // "Change icon…" opens the icon picker on the host; the hosts page stores the choice.
    hosts.update(cx, [](HostsSettings& h, gui::Context<HostsSettings>&) {
      h.open_icon_picker = [](views::pages::hosts::IconPickRequest request, gui::Window& w, gui::App& app) {
        icon_picker::Subject subject;
        subject.name = request.label;
        subject.appearance = request.appearance;
        subject.image = request.picture;
        subject.kind = icon_picker::Kind::Host;
        auto apply = request.apply;
        auto done = request.done;
        icon_picker::inputs(
            std::move(subject), [apply](const icon_picker::IconChange& change) { return apply(change); },
            [done](gui::Window&, gui::App& a) {
              if (done) done(a);
            },
            w, app);
      };
    });
    hosts_page = gui::AnyView(hosts);
  }
  return *hosts_page;
}

gui::AnyElement AppSettingsPage::render(gui::Window& window_ref, gui::Context<AppSettingsPage>& cx) {
  // 1. Texts from the hub's last answer go into the fields; a field the user is typing in keeps
  // what they typed, unless a button wrote it.
  filling_ = true;
  if (auto t = std::exchange(default_storage_text, std::nullopt))
    storage_input.update(cx, [&](kit::TextEditor& e, gui::Context<kit::TextEditor>& c) { e.set_placeholder(gui::SharedString(*t), c); });
  if (auto t = std::exchange(storage_text, std::nullopt))
    if (std::exchange(refill_storage_, false) || !storage_input.read(cx).focus_handle().is_focused(window_ref))
      set_input(storage_input, *t, cx.app());
  if (auto t = std::exchange(limit_text, std::nullopt))
    if (std::exchange(refill_limit_, false) || !limit_input.read(cx).focus_handle().is_focused(window_ref))
      set_input(limit_input, *t, cx.app());
  filling_ = false;

  // 2. The heading and the trail.
  const bool themes = section_ == AppSettingsSection::Themes;
  const settings_nav::Page* nav_page = settings_nav::find_page(settings_nav::nav(), themes ? "appearance" : state::section_text(section_));
  if (!nav_page) {
    std::fprintf(stderr, "every app section has its page in settings-nav.json\n");
    std::abort();
  }
  settings::Page header{nav_page->label, nav_page->description, static_cast<settings::Scope>(nav_page->scope)};
  if (themes) {
    header.label = "Themes";
    header.description = "Every theme past System, Dark and Light, kept on this computer. A click applies one";
  }
  std::optional<std::string> host = host_label(api);

  auto weak = cx.weak_entity();
  auto crumb_to = [&](std::string label, AppSettingsSection target) {
    state::PageLocation location = state::page::AppSettings{target};
    return ui::Crumb::with_action(gui::SharedString(label), [weak, location](gui::Window&, gui::App& app) {
      weak.update(app, [&](AppSettingsPage&, gui::Context<AppSettingsPage>& c) {
        c.emit(app::PageRequest(app::page_request::Open{location}));
      });
    });
  };
  std::vector<ui::Crumb> crumbs;
  crumbs.push_back(crumb_to("Settings", AppSettingsSection::General));
  if (themes) crumbs.push_back(crumb_to(nav_page->label, AppSettingsSection::Appearance));
  crumbs.push_back(crumb_to(header.label, section_));

  settings::current_highlight(scroll, window_ref, cx.app());

  // Its own height, not the viewport's: the scroll column scrolls it.
  auto content = gui::div().flex().flex_col().flex_none().w_full().max_w(ui::zpx(640)).mx_auto().pt(ui::zpx(64)).pb(ui::zpx(80)).px_(gui::rems(1.5f));
  content.child(settings::page_header(header, std::nullopt, host));

  if (!focus_) focus_ = cx.focus_handle();
  auto frame = gui::div().id("app-settings").track_focus(*focus_).tab_stop(false).size_full().flex().flex_col().bg(ui::pal().app);
  frame.child(ui::page_header(cx.app(), std::move(crumbs)));

  if (section_ == AppSettingsSection::Notifications) {
    content.child(embedded(section_, cx));
    frame.child(ui::scroll_column("app-settings-scroll", scroll, std::move(content)));
    return frame;
  }
  if (section_ == AppSettingsSection::Hosts) {
    // The hosts page scrolls on its own, under the heading.
    content.pb(gui::px(0));
    frame.child(std::move(content));
    // In the heading's column, as every section's content is.
    frame.child(gui::div().flex_1().min_h(gui::px(0)).w_full().max_w(ui::zpx(640)).mx_auto().flex().flex_col().child(embedded(section_, cx)));
    return frame;
  }
  if (section_ == AppSettingsSection::Import || section_ == AppSettingsSection::Shortcuts ||
      section_ == AppSettingsSection::Writing || section_ == AppSettingsSection::Runners) {
    auto body = gui::div().flex().flex_col();
    if (section_ == AppSettingsSection::Import) body.mt(gui::rems(2));
    content.child(body.child(embedded(section_, cx)));
  } else {
    SectionContext sc{*this, window_ref, cx, host};
    for (gui::AnyElement& g : section_groups(section_, sc)) content.child(std::move(g));
  }
  frame.child(ui::scroll_column("app-settings-scroll", scroll, std::move(content)));
  return frame;
}

std::optional<std::string> host_label(const api::ApiClient& api) {
  const auto& connection = api.connection();
  if (!connection || connection->is_local()) return std::nullopt;
  std::string label = corvex::remote::host_profile::display_label(connection->host());
  if (label.empty()) return std::nullopt;
  return label;
}

}  // namespace app_settings
