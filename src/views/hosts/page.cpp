/*
 * Draws a settings page with one card per known host, where a host can be renamed, given an icon
 * and, unless it is this computer, tested for reachability. The list is read on a background task
 * and read again when the hosts file's revision moves; render turns it into cards and keeps the
 * name editors in step with the labels. Edits go one of two ways: this computer and hosts with via
 * set are changed through the local hub's API, other hosts through the local registry. Slow work
 * runs in the background and returns through a weak handle to the page, which stores the outcome
 * under the host's key and asks for a redraw. Per-key state (editors, errors, tests, change
 * counters) therefore outlives both a single frame and a reload of the list.
 */
#include "views/hosts/page.h"
#include "views/ui/zoomed_input.h"

#include <algorithm>

#include "api/client.h"
#include "gui/window.h"
#include "kit/controls.h"
#include "kit/text_editor.h"
#include "remote/connection.h"
#include "hosts/hosts_file.h"
#include "hosts/registry.h"
#include "hosts/host_test_connection.h"
#include "hosts/registry_hub.h"
#include "state/shell_prefs.h"
#include "base/unicode_text.h"
#include "theme/palette.h"
#include "views/hosts/profile.h"
#include "views/settings/rows.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"
#include "views/ui/entity_icons.h"

namespace views::pages::hosts {

namespace reg = corvex::remote::registry;
namespace profile = corvex::remote::host_profile;
using corvex::remote::Host;

namespace {

// The zoom setting is a percentage, so 125 gives 1.25. Text sizes and pixel gaps below are
// multiplied by it, while rem sizes are passed as they are.
float zoom() { return static_cast<float>(state::zoom::current()) / 100.0f; }

// The name a host falls back to when its name field is emptied. For this computer it comes from
// the profile and is an empty string until that has loaded, so callers must expect it to change
// between frames.
std::string own_name(const Host& host) {
  if (host.id == "local") {
    auto p = profile::current();
    return p ? p->default_name : std::string();
  }
  return host.name;
}

std::string trim_space(const std::string& text) { return std::string(unicode_text::trim(text)); }

using settings::error_line;
using settings::setting_row;

// A look without an appearance is drawn with a default-constructed one, leaving the label and
// picture to decide what shows.
gui::AnyElement look_element(const reg::HostLook& look, float size) {
  return entity_icon::icon_element(
      entity_icon::EntityIcon{look.appearance.value_or(::api::IconAppearance{}), look.label, look.picture, entity_icon::EntityIconKind::Host},
      size);
}

// A disabled button returns before the click handler and the tab stop are attached, so it can be
// neither pressed nor reached with the Tab key; the empty hover style keeps it from reacting to
// the pointer.
gui::AnyElement button(const std::string& id, const std::string& label, bool enabled,
                       std::function<void(gui::Window&, gui::App&)> click) {
  auto b = ui::rect_button(gui::SharedString(id), std::nullopt, label, ui::ButtonStyle::Outlined);
  if (!enabled) return b.text_color(theme::palette().fg_faint).cursor_default().hover([](gui::StyleRefinement&) {});
  b.on_click([click = std::move(click)](const gui::ClickEvent&, gui::Window& w, gui::App& app) { click(w, app); });
  return ui::tab_stop(std::move(b));
}

// Turns an API result into the result type the background jobs return. Of a failure just the
// message survives, and that is the text shown on the card.
corvex::Result<void> plain(const ::api::Result<void>& r) {
  if (r) return {};
  return corvex::Error(r.error().message);
}

// Decides whether the Reset button is offered. An appearance takes precedence: one without a
// custom part gives false even when a picture is present, and the picture counts only when there
// is no appearance.
bool has_own_icon(const reg::HostLook& look) {
  if (look.appearance) return look.appearance->custom.has_value();
  return look.picture != nullptr;
}

}  // namespace

// The id under which the local hub knows a host. This computer's own id is "local" here, so its
// hub id must come from the profile and is unset until that has loaded; a host with via set uses
// its id directly, and any other host has none.
std::optional<std::string> hub_id(const Host& host) {
  if (host.id == "local") {
    auto p = profile::current();
    if (!p) return std::nullopt;
    return p->id;
  }
  if (host.via) return host.id;
  return std::nullopt;
}

// Tells who stores the name and icon, which is a different question from whether hub_id has a
// value: for this computer before its profile loads this is true while hub_id is unset. Callers
// need both answers to avoid treating that case as a host of the hosts file.
bool kept_by_hub(const Host& host) { return host.id == "local" || host.via.has_value(); }

// One line of a test report. Kind "lan", target "desk", status "ok" and 12 ms give "LAN desk: 12
// ms"; a missing time reads as 0 ms, an unknown kind as "Address", and a status other than "ok" or
// "not-set-up" as "Failed".
std::string path_line(const ::api::HostPathReport& path) {
  std::string kind = path.kind == "lan" ? "LAN" : path.kind == "tailscale" ? "Tailscale" : path.kind == "relay" ? "Relay" : "Address";
  std::string status = path.status == "ok" ? std::to_string(path.ms.value_or(0)) + " ms"
                       : path.status == "not-set-up" ? "Not set up"
                                                     : "Failed";
  return kind + " " + path.target.value_or("") + ": " + status;
}

// The wording follows where rename stores the name: a name kept by the hub also shows in the web
// panel, one kept in the registry here stays on this computer.
std::string name_description(const Host& host, const std::string& own) {
  if (host.id == "local") return "Shown in the sidebar, the host menu and this computer's pairing offers. Empty: " + own;
  if (host.via) return "Shown in the sidebar and the host menu, here and in the web panel. Empty: " + own + ", the name it gives itself";
  return "Shown in the sidebar and the host menu, on this computer. Empty: " + own + ", the name it gives itself";
}

HostsSettings::HostsSettings(gui::Context<HostsSettings>& cx) {
  profile::refresh(cx.app());
  reload_hosts(cx);
  // A write of the hosts file moves its revision; the page reads the file again then, off the
  // main thread (a frame only compares the revision).
  hosts_watch = cx.spawn([](gui::WeakEntity<HostsSettings> self, gui::AsyncApp acx) -> gui::Task<void> {
    for (;;) {
      co_await acx.timer(std::chrono::milliseconds(250));
      // The update reports false once the page is gone, which is what ends this endless loop.
      bool alive = self.update(acx, [](HostsSettings& s, gui::Context<HostsSettings>& c) {
        if (s.hosts_revision != corvex::remote::HostFile::revision()) s.reload_hosts(c);
      });
      if (!alive) co_return;
    }
  });
}

void HostsSettings::reload_hosts(gui::Context<HostsSettings>& cx) {
  // The revision is taken before the read starts. A write that lands during the read then moves
  // the revision past the recorded one and the next check reads again; recorded afterwards, that
  // write could go unnoticed. Setting it at once also keeps the following frames from starting
  // further reads for the same revision.
  hosts_revision = corvex::remote::HostFile::revision();
  const std::uint64_t read = ++hosts_reads;
  auto job = cx.background_spawn([] { return reg::load_hosts(); });
  cx.spawn([job = std::move(job), read](gui::WeakEntity<HostsSettings> self, gui::AsyncApp acx) mutable -> gui::Task<void> {
      std::vector<Host> list = co_await job;
      self.update(acx, [&](HostsSettings& s, gui::Context<HostsSettings>& c) {
        // Two writes close together start two reads; the older one may end last.
        if (read != s.hosts_reads) return;
        // An unchanged list causes no redraw. The hosts_loaded test lets the first read through
        // even when it is empty and so equal to the initial list.
        if (s.hosts_loaded && s.hosts == list) return;
        s.hosts = std::move(list);
        s.hosts_loaded = true;
        c.notify();
      });
    }).detach();
}

gui::AnyElement HostsSettings::render(gui::Window& window, gui::Context<HostsSettings>& cx) {
  settings::current_highlight(scroll, window, cx.app());
  // The same check as in the timer loop, made here so that a frame drawn between two ticks starts
  // the read without waiting.
  if (hosts_revision != corvex::remote::HostFile::revision()) reload_hosts(cx);
  const float z = zoom();
  auto page = gui::div()
                  .id("hosts-settings")
                  .track_scroll(scroll)
                  .size_full()
                  .overflow_y_scroll()
                  .flex()
                  .flex_col()
                  .gap(gui::rems(1.5f))
                  .p(gui::rems(1.5f))
                  .pt(gui::px(48 * z));  // below the window's sidebar toggle
  for (const Host& host : hosts) {
    // An untouched field follows the label (this computer's name arrives with its profile);
    // otherwise leaving it would rename the host to the label it showed before.
    if (auto it = name_fields.find(host.key()); it != name_fields.end()) {
      std::string label = profile::display_label(host);
      const kit::TextEditor& f = it->second.field.read(cx);
      // All three conditions must hold: the label moved, the text is still what this page last put
      // there, and the field is not being edited. Example: with shown "Host" and a new label
      // "Desk", an untouched field becomes "Desk", but one holding a half-typed "Hos" is left
      // alone.
      if (label != it->second.shown && f.text() == it->second.shown && !f.focus_handle().contains_focused(window)) {
        it->second.shown = label;
        // The editor is changed after the current update instead of in the middle of render. The
        // closure holds its own handle and a copy of the label, since the loop variables are gone
        // by then.
        cx.defer([field = it->second.field, label](HostsSettings&, gui::Context<HostsSettings>& c) {
          field.update(c, [&](kit::TextEditor& e, gui::Context<kit::TextEditor>& ec) { e.set_text(label, ec); });
        });
      }
      // What an emptied field stands for, which for this computer is only known once its hub answered.
      if (std::string own = own_name(host); own != it->second.placeholder) {
        it->second.placeholder = own;
        cx.defer([field = it->second.field, own](HostsSettings&, gui::Context<HostsSettings>& c) {
          field.update(c, [&](kit::TextEditor& e, gui::Context<kit::TextEditor>& ec) { e.set_placeholder(gui::SharedString(own), ec); });
        });
      }
    }
    page.child(host_card(host, cx));
  }
  auto weak = cx.weak_entity();
  auto add = button("add-host", "Add a host\u2026", true, [weak](gui::Window&, gui::App& app) {
    // The page adds nothing itself; it emits an event and leaves the pairing to whoever subscribed
    // to it.
    weak.update(app, [](HostsSettings&, gui::Context<HostsSettings>& c) { c.emit(AddHost{}); });
  });
  std::vector<gui::AnyElement> add_rows;
  add_rows.push_back(setting_row("Add a host",
                                 "Pair this computer with another one running corvex, with a pairing link or its address and "
                                 "code. Remove one from the host menu",
                                 std::move(add), true));
  page.child(gui::div().id("hosts-add-section").flex().flex_col().child(
      settings::section("Add a host", "Every host you add shows in the host switcher, with its own workspaces and agents",
                        std::move(add_rows))));
  return page;
}

gui::AnyElement HostsSettings::host_card(const Host& host, gui::Context<HostsSettings>& cx) {
  const auto& pal = theme::palette();
  const float z = zoom();
  const std::string key = host.key();
  const bool local = host.id == "local";
  auto weak = cx.weak_entity();
  // Cards are rebuilt on each render, but the editor is made once per key and reused. Making it
  // anew would lose the typed text, the cursor and the focus.
  if (!name_fields.count(key)) {
    auto field = ui::zoomed_input(cx.app(), kit::EditorOptions::input(gui::SharedString(own_name(host))), {.font_size = 14, .height = 32});
    field.update(cx, [&](kit::TextEditor& f, gui::Context<kit::TextEditor>& c) { f.set_text(profile::display_label(host), c); });
    // The host as last read, not as first drawn: a rename moves its label, and comparing against
    // the first one would drop a rename back to it.
    auto sub = cx.subscribe(field, [key](HostsSettings& me, gui::Entity<kit::TextEditor>& f, const kit::EditorEvent& e,
                                         gui::Context<HostsSettings>& c) {
      // A name is submitted on Enter or when the field loses focus, not on each keystroke. Enter
      // followed by leaving the field submits twice; rename drops the second one if the label has
      // already caught up.
      if (e.kind != kit::EditorEvent::Kind::Enter && e.kind != kit::EditorEvent::Kind::Blur) return;
      auto now = std::find_if(me.hosts.begin(), me.hosts.end(), [&](const Host& h) { return h.key() == key; });
      if (now == me.hosts.end()) return;  // removed meanwhile
      Host current = *now;
      me.rename(key, current, f.read(c).text(), c);
    });
    // The subscription is stored beside its editor so that both live equally long. The label and
    // fallback name recorded here are what render later compares against to see whether the field
    // is stale.
    name_fields.emplace(key, NameField{field, std::move(sub), profile::display_label(host), own_name(host)});
  }
  reg::HostLook look = reg::host_icon(host);

  auto header = gui::div().flex().flex_row().items_center().gap(gui::px(8 * z));
  header.child(look_element(look, 16 * z));
  header.child(gui::div().text_size(gui::px(13 * z)).text_color(pal.fg).child(look.label));
  if (local)
    header.child(gui::div()
                     .id("host-this-computer")
                     .text_size(gui::px(12 * z))
                     .text_color(pal.fg_subtle)
                     .border_1()
                     .border_color(pal.line)
                     .rounded(gui::px(9999))
                     .px_(gui::rems(0.5f))
                     .child("This computer"));

  std::vector<gui::AnyElement> rows;
  // Name.
  // 240 px, or less in a card narrower than that (a narrow window puts the field below its text).
  auto name_control =
      gui::div().flex().flex_col().gap(gui::px(4 * z)).w(gui::px(240 * z)).max_w(gui::relative(1)).min_w_0();
  name_control.child(gui::div()
                         .id(gui::SharedString("host-" + key + "-name"))
                         .w_full()
                         .child(gui::AnyView(name_fields.at(key).field)));
  // Errors are kept per host, not per setting, so a failed icon reset is shown under the name as
  // well.
  if (auto it = errors.find(key); it != errors.end()) name_control.child(error_line(it->second));
  rows.push_back(setting_row("Name", name_description(host, own_name(host)), std::move(name_control), false));
  // Icon.
  auto icon_control = gui::div().flex().flex_row().items_center().gap(gui::px(8 * z));
  icon_control.child(look_element(look, 20 * z));
  // The closure takes a copy of the host, as a reload may replace the list that the reference
  // points into before the button is pressed. The weak handle makes a late click harmless once the
  // page is gone.
  icon_control.child(button("host-" + key + "-pick", "Change icon\u2026", true, [weak, host](gui::Window& w, gui::App& app) {
    auto me = weak.upgrade();
    if (!me) return;
    me->update(app, [&](HostsSettings& s, gui::Context<HostsSettings>& c) { s.pick_icon(host, w, c); });
  }));
  if (has_own_icon(look))
    icon_control.child(button("host-" + key + "-reset", "Reset", true, [weak, host](gui::Window&, gui::App& app) {
      weak.update(app, [&](HostsSettings& s, gui::Context<HostsSettings>& c) { s.reset_icon(host, c); });
    }));
  // The last argument is true for the final row of a card. This computer's card ends with the
  // icon, since the address, relay and connection rows are left out for it.
  rows.push_back(setting_row("Icon", "A glyph or its initial on a colour, or an image; the monitor otherwise",
                         std::move(icon_control), local));
  if (!local) {
    auto addresses = gui::div().id(gui::SharedString("host-" + key + "-addresses")).flex().flex_col().items_end();
    for (const std::string& url : host.candidate_urls())
      addresses.child(gui::div().text_size(gui::px(12 * z)).text_color(pal.fg_muted).child(url));
    rows.push_back(setting_row("Addresses", "Tried in this order; the last one that answered first", std::move(addresses), false));
    rows.push_back(setting_row("Relay", "Reached through it when no address answers",
                           gui::div()
                               .id(gui::SharedString("host-" + key + "-relay"))
                               .text_size(gui::px(12 * z))
                               .text_color(pal.fg_muted)
                               .child(host.relay_url.value_or("None")),
                           false));
    auto it = tests.find(key);
    // While a test runs the button is disabled, so this card cannot start a second one for the
    // same host.
    bool testing = it != tests.end() && std::holds_alternative<test_state::Testing>(it->second);
    auto connection = gui::div().flex().flex_col().items_end().gap(gui::px(4 * z));
    connection.child(button("host-test-" + key, testing ? "Testing\u2026" : "Test connection", !testing,
                            [weak, host](gui::Window&, gui::App& app) {
                              weak.update(app, [&](HostsSettings& s, gui::Context<HostsSettings>& c) { s.test_connection(host, c); });
                            }));
    if (it != tests.end()) {
      // Lines are numbered across the whole report to keep their element ids distinct. Two paths
      // of which the first carries a failure take 0, 1 and 2, and a warning then takes 3.
      auto line = [&](std::size_t n, const std::string& text, gui::Hsla color) {
        return gui::div()
            .id(gui::SharedString("host-" + key + "-test-" + std::to_string(n)))
            .max_w(gui::px(360 * z))
            .text_size(gui::px(12 * z))
            .text_color(color)
            .child(text);
      };
      if (const auto* failed = std::get_if<test_state::Failed>(&it->second)) {
        connection.child(gui::div().id(gui::SharedString("host-" + key + "-test-0")).child(error_line(failed->text)));
      } else if (const auto* done = std::get_if<test_state::Done>(&it->second)) {
        std::size_t n = 0;
        for (const auto& path : done->report.paths) {
          // A path that is merely not set up stays in the muted colour; the danger colour is kept
          // for the exact status "failed".
          connection.child(line(n++, path_line(path), path.status == "failed" ? pal.danger : pal.fg_muted));
          if (path.failure) connection.child(line(n++, path.failure->summary + " " + path.failure->action, pal.fg_subtle));
        }
        if (done->report.warning)
          connection.child(line(n++, done->report.warning->summary + " " + done->report.warning->action, pal.fg_subtle));
      }
    }
    rows.push_back(setting_row("Connection", "Tries each way of reaching this host now: LAN, Tailscale and the relay",
                           std::move(connection), true));
  }
  return gui::div()
      .id(gui::SharedString("host-card-" + key))
      .flex()
      .flex_col()
      .gap(gui::px(8 * z))
      .child(std::move(header))
      .child(settings::card(std::move(rows)));
}

// Validates the typed name and sends it to whichever store keeps this host. The host passed in
// must be the current one, since its label decides whether anything changed.
void HostsSettings::rename(const std::string& key, const Host& host, const std::string& text, gui::Context<HostsSettings>& cx) {
  // Leaving an untouched field ends here. Without this test, merely focusing and leaving it would
  // store the displayed label as a chosen name.
  if (trim_space(text) == profile::display_label(host)) return;
  errors.erase(key);
  // A rejected name is reported under the field and nothing is sent; the typed text stays for
  // correction.
  auto cleaned = reg::clean_host_name(text);
  if (!cleaned) {
    errors[key] = cleaned.error().message;
    cx.notify();
    return;
  }
  std::optional<std::string> name = *cleaned;
  if (kept_by_hub(host)) {
    auto id = hub_id(host);
    if (!id) return;
    // The job runs on a background thread, so it captures plain values and builds its own client
    // instead of touching the page. An unset name is sent to the hub as an empty string.
    run_host_change(key, true,
                    [id = *id, name] {
                      ::api::ApiClient client(reg::get().local_connection());
                      return plain(client.patch_host(id, name.value_or("")));
                    },
                    cx);
    return;
  }
  // The registry distinguishes three changes per field: an unset name becomes clear, and keep
  // leaves the icon as it is, so a rename cannot disturb it.
  run_host_change(key, false,
                  [key, name] {
                    return reg::get().set_host_look(
                        key, name ? corvex::remote::FieldChange::set(*name) : corvex::remote::FieldChange::clear(),
                        corvex::remote::FieldChange::keep());
                  },
                  cx);
}

void HostsSettings::reset_icon(const Host& host, gui::Context<HostsSettings>& cx) {
  std::string key = host.key();
  if (kept_by_hub(host)) {
    auto id = hub_id(host);
    if (!id) return;
    run_host_change(key, true,
                    [id = *id] {
                      ::api::ApiClient client(reg::get().local_connection());
                      return plain(client.delete_host_icon(id));
                    },
                    cx);
    return;
  }
  // The mirror image of the rename call: the name is kept and the icon cleared.
  run_host_change(key, false,
                  [key] {
                    return reg::get().set_host_look(key, corvex::remote::FieldChange::keep(),
                                                    corvex::remote::FieldChange::clear());
                  },
                  cx);
}

// Shared by rename and reset_icon. The job runs in the background and its outcome becomes the
// host's error, or removes it. Set refresh for changes made through the hub, so that the profile
// is loaded again after a success.
void HostsSettings::run_host_change(const std::string& key, bool refresh, Job job, gui::Context<HostsSettings>& cx) {
  // Changes are numbered per host so that just the newest one reports. If change 1 ends after
  // change 2 was sent, its number no longer matches and it neither sets an error nor erases the
  // one change 2 may have left.
  const std::uint64_t sent = ++changes_sent[key];
  auto task = cx.background_spawn([job = std::move(job)] { return job(); });
  cx.spawn([key, refresh, sent, task = std::move(task)](gui::WeakEntity<HostsSettings> self, gui::AsyncApp cx) mutable -> gui::Task<void> {
      corvex::Result<void> result = co_await task;
      gui::App* app = cx.app();
      if (!app) co_return;
      self.update(*app, [&](HostsSettings& me, gui::Context<HostsSettings>& c) {
        // This comes before the number check on purpose of order: an overtaken change that
        // succeeded has still altered what the hub holds, so the profile must be loaded again for
        // it too.
        if (refresh && result) profile::refresh(c.app());
        if (me.changes_sent[key] != sent) return;
        if (!result) {
          me.errors[key] = result.error().message;
        } else {
          me.errors.erase(key);
        }
        c.notify();
      });
    }).detach();
}

void HostsSettings::pick_icon(const Host& host, gui::Window& window, gui::Context<HostsSettings>& cx) {
  // The picker is supplied from outside through this callback; while it is unset the button does
  // nothing.
  if (!open_icon_picker) return;
  reg::HostLook look = reg::host_icon(host);
  std::string key = host.key();
  bool keeps = kept_by_hub(host);
  // The id is looked up once, when the picker opens, and apply keeps using that value.
  std::optional<std::string> id = hub_id(host);
  IconPickRequest request;
  request.key = key;
  request.label = look.label;
  request.appearance = look.appearance;
  request.picture = look.picture;
  // Three cases, in this order: with an id the hub stores the icon; a host the hub keeps but
  // without an id fails with a message; what remains is stored locally under the host's key. The
  // closure holds values and no pointer to the page, so it does not depend on the page still
  // existing.
  request.apply = [id, keeps, key, label = look.label](const corvex::remote::IconChange& change) -> corvex::Result<void> {
    if (id) {
      ::api::ApiClient client(reg::get().local_connection());
      return reg::apply_icon_change(client, corvex::remote::IconItemKind::Host, *id, change);
    }
    // This computer before its hub has said who it is: the hosts file has no entry to keep the
    // icon in, and saving none there would look like success.
    if (keeps) return corvex::fail("This computer's hub has not answered yet, so its icon cannot be changed now.");
    return corvex::remote::hosts::apply_local_icon(reg::get(), label, key, change);
  };
  request.done = [keeps, weak = cx.weak_entity()](gui::App& app) {
    // The profile is refreshed outside the weak update, so this happens even if the page was
    // closed while the picker was open. The notify then redraws the card if the page is still
    // there.
    if (keeps) profile::refresh(app);
    weak.update(app, [](HostsSettings&, gui::Context<HostsSettings>& c) { c.notify(); });
  };
  open_icon_picker(std::move(request), window, cx.app());
}

void HostsSettings::test_connection(const Host& host, gui::Context<HostsSettings>& cx) {
  std::string key = host.key();
  // Replaces the previous result at once, so old lines vanish and the button is disabled before
  // the background work starts.
  tests[key] = test_state::Testing{};
  cx.notify();
  auto task = cx.background_spawn([host]() -> corvex::Result<::api::HostConnectionReport> {
    // A host without via is reached from this computer and so tested from here.
    if (!host.via) return corvex::remote::host_test::test_direct(host);
    // A host behind the local hub: the hub tests it.
    return corvex::remote::host_test::test_via_hub(::api::ApiClient(reg::get().local_connection()), host.id);
  });
  cx.spawn([key, task = std::move(task)](gui::WeakEntity<HostsSettings> self, gui::AsyncApp cx) mutable -> gui::Task<void> {
      corvex::Result<::api::HostConnectionReport> report = co_await task;
      gui::App* app = cx.app();
      if (!app) co_return;
      self.update(*app, [&](HostsSettings& me, gui::Context<HostsSettings>& c) {
        // Either outcome replaces the Testing state, which is what enables the button again. The
        // result stays under the host's key until the next test.
        if (report) me.tests[key] = test_state::Done{*report};
        else me.tests[key] = test_state::Failed{report.error().message};
        c.notify();
      });
    }).detach();
}

}  // namespace views::pages::hosts
