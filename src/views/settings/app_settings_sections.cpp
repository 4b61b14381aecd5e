/*
 * Builds the element trees for the settings page, one list of titled groups per section.
 * section_groups takes a section, makes one weak handle to the page and passes it with the context
 * to that section's builder. Builders read the page's current state, such as its preferences,
 * provider list and tool checks, and fall back to placeholder, error or plain text rows while a
 * value is absent. Clicks on settings go back through the weak handle to setters on the page,
 * while zoom leaves as a dispatched command and page openings as emitted requests. Row helpers
 * that dereference the preferences rely on their caller having checked them first.
 */
#include "views/settings/app_settings_sections.h"

#include "gui/window.h"
#include "kit/text_editor.h"
#include "state/keymap.h"
#include "state/shell_prefs.h"
#include "theme/gallery.h"
#include "theme/palette.h"
#include "views/menu/menu.h"
#include "views/settings/rows.h"
#include "views/settings/app_settings_page.h"
#include "views/settings/app_settings_texts.h"
#include "views/settings/app_settings_themes.h"
#include "views/settings/custom_theme.h"
#include "views/settings/providers_section.h"
#include "views/ui/page_header.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/status.h"
#include "views/ui/tooltips.h"

namespace app_settings {

using state::AppSettingsSection;
using Weak = gui::WeakEntity<AppSettingsPage>;
using gui::AnyElement;
using gui::rems;
using ui::zpx;

namespace {

// A handler of an option row: nothing for the current chip, else `set(page, value)`.
template <class V, class F>
std::function<void(bool, V, gui::Window&, gui::App&)> pick(Weak weak, F set) {
  // The returned handler owns copies of the handle and of `set`, so it can outlive the call that
  // built the row. It holds no reference to the page or the section context, which belong to the
  // build in progress.
  return [weak, set](bool was_current, V value, gui::Window&, gui::App& app) {
    // Clicking the chip that is already chosen stops here, so the setter does not run again for an
    // unchanged value.
    if (was_current) return;
    // This inner lambda borrows `value` and `set` by reference, which holds only while the outer
    // handler is running. It must not be stored or deferred without changing those captures to
    // copies.
    weak.update(app, [&](AppSettingsPage& p, gui::Context<AppSettingsPage>& c) { set(p, value, c); });
  };
}

// The list is built on the first call and shared by reference afterwards, so callers must not need
// their own labels or order. Rows with other wording for a bool, such as the launcher's, define
// their own list.
const std::vector<settings::Option<bool>>& off_on() {
  static const std::vector<settings::Option<bool>> options = {{false, "Off"}, {true, "On"}};
  return options;
}

// Wraps rows in a card under a heading. `first` is passed on for the group that opens a section,
// so exactly one group per builder should set it. Leaving out `scope` gives a heading without a
// scope note.
AnyElement group(const std::string& title, const std::string& description, bool first, std::vector<AnyElement> rows,
                 std::optional<settings::Scope> scope = std::nullopt) {
  std::optional<AnyElement> note;
  if (scope) note = settings::scope_note(*scope);
  return settings::group(title, description, first, std::move(note), settings::card(std::move(rows)));
}

// A link-like label without a button frame. The id must be unique among its neighbours, and the
// click callback is moved into the element, so whatever it captures must stay valid after the
// builder returns.
AnyElement text_button(const std::string& id, const std::string& label, std::function<void(gui::Window&, gui::App&)> click) {
  return gui::div()
      .id(gui::SharedString(id))
      .text_size(zpx(12))
      .text_color(ui::pal().fg_subtle)
      .cursor_pointer()
      .hover([](gui::StyleRefinement& s) { s.text_color(ui::pal().fg); })
      .on_click([click = std::move(click)](const gui::ClickEvent&, gui::Window& w, gui::App& app) { click(w, app); })
      .child(gui::SharedString(label));
}

AnyElement plain_text(const std::string& text, gui::Hsla color) {
  return gui::div().text_size(zpx(12)).text_color(color).child(gui::SharedString(text));
}

// The field box of the storage folder and the agents-at-once number.
AnyElement field_box(const gui::Entity<kit::TextEditor>& input, const std::string& id, float width, bool error, bool saving) {
  auto box = settings::field_box(gui::AnyView(input), id, width, error).h(ui::zpx(32));
  // Dimming shows that a save is under way but does not block input here. Handlers that must not
  // run during a save have to test `saving` themselves.
  if (saving) box.opacity(0.6f);
  return box;
}

// ---- general

AnyElement storage_row(SectionContext& sc, Weak weak) {
  // Needs `page.prefs` to be set, since it is dereferenced at once; general() makes that check and
  // uses pending_row otherwise.
  AppSettingsPage& page = sc.page;
  const api::Preferences& prefs = *page.prefs;
  // An empty folder is read as the host not reporting one. The row then has text and no field, so
  // there is nothing to edit or reset.
  if (prefs.storage_dir.empty())
    return settings::setting_row("Storage folder", "This host does not say where it keeps its files (an older server)", std::nullopt, true);
  auto control = gui::div().flex().flex_col().items_end().min_w_0().gap(zpx(4));
  control.child(field_box(page.storage_input, "storage-field", 280, page.prefs_error.has_value(), page.saving));
  // At most one thing stands below the field. An error takes the place of the "Use default" link,
  // and the link appears only when the folder is a custom one, because otherwise there is nothing
  // to go back to.
  if (page.prefs_error) {
    control.child(settings::error_line(*page.prefs_error));
  } else if (prefs.custom_storage_dir) {
    control.child(text_button("storage-default", "Use default", [weak](gui::Window&, gui::App& app) {
      weak.update(app, [](AppSettingsPage& p, gui::Context<AppSettingsPage>& c) {
        // The flag is tested at click time and not when the row is built, because a save may have
        // started in between. Passing nullopt instead of a path is what asks for the default
        // folder.
        if (!p.saving) p.set_storage_dir(std::nullopt, c, true);
      });
    }));
  }
  return settings::setting_row("Storage folder",
                               "New worktrees go in <folder>/worktrees/<repository>/<branch>, attachments in "
                               "<folder>/attachments. What is already there stays where it is",
                               AnyElement(std::move(control)), true);
}

// The chips and the preview below them are fed from the same `naming` value, so the sample tabs
// follow the stored choice as soon as the section is built again. Needs `page.prefs` to be set.
AnyElement tab_names_row(SectionContext& sc, Weak weak) {
  api::TabNaming naming = tab_naming_of(sc.page.prefs->tab_naming);
  static const std::vector<settings::Option<api::TabNaming>> options = {
      {api::TabNaming::Both, "Both"}, {api::TabNaming::Agent, "Name"}, {api::TabNaming::Number, "Number"}};
  auto chips = settings::option_group<api::TabNaming>(sc.cx.app(), "tab-naming", options, naming,
      pick<api::TabNaming>(weak, [](AppSettingsPage& p, api::TabNaming n, gui::Context<AppSettingsPage>& c) { p.set_tab_naming(n, c); }));
  const auto& pal = ui::pal();
  auto preview = gui::div()
                     .id("tab-names-preview")
                     .flex_none()
                     .mt(rems(0.75f))
                     .flex()
                     .flex_row()
                     .items_center()
                     .gap(rems(0.25f))
                     .p(zpx(6))
                     .rounded(zpx(8))
                     .border_1()
                     .border_color(ui::with_alpha(pal.line, 0.6f))
                     .bg(pal.panel)
                     .overflow_hidden();
  // The samples go through tab_name_chip with the real naming rules, so a change to that function
  // shows up here too. The first is drawn as the active tab, the second as an inactive one.
  preview.child(tab_name_chip(std::string("claude"), 1, 1, std::string("Fix login redirect"), naming, true, "tab-sample-1"));
  preview.child(tab_name_chip(std::string("codex"), 0, 2, std::string("Write release notes"), naming, false, "tab-sample-2"));
  // The third sample covers the bare case: no tool gives the terminal icon, no state gives no
  // status dot, and no title leaves the label to be made from the number 3.
  preview.child(tab_name_chip(std::nullopt, std::nullopt, 3, std::nullopt, naming, false, "tab-sample-3"));
  auto row = settings::setting_row("Tab names",
                                   "Their name (the agent's title), their number, or both. A tab you rename keeps your "
                                   "name; one without a name shows its number",
                                   std::move(chips), true);
  // The preview is a sibling under the row and not part of its control, so it gets its own line.
  // The bottom padding is added here because the preview comes after the row's own spacing.
  return gui::div().flex().flex_col().pb(rems(1)).child(std::move(row)).child(std::move(preview));
}

// The picture is drawn from plain boxes in palette colours, with a logo and two bars standing for
// text, so it follows the theme and the zoom without a separate image for either.
AnyElement tour_row(Weak weak) {
  const auto& p = ui::pal();
  auto picture = gui::div()
                     .id("welcome-picture")
                     .w(zpx(200))
                     .h(zpx(120))
                     .flex_none()
                     .rounded(zpx(8))
                     .border_1()
                     .border_color(ui::with_alpha(p.line, 0.6f))
                     .overflow_hidden()
                     .bg(p.panel)
                     .flex()
                     .flex_col();
  picture.child(gui::div()
                    .h(zpx(64))
                    .w_full()
                    .bg(gui::linear_gradient(180, ui::with_alpha(p.accent, 0.13f), ui::with_alpha(p.accent, 0.0f)))
                    .flex()
                    .flex_row()
                    .items_center()
                    .gap(zpx(8))
                    .px_(zpx(12))
                    .child(gui::div().flex_none().child(ui::tool_logo_picture("brand/mark.svg", 18 * ui::zoom())))
                    .child(gui::div().flex().flex_col().gap(zpx(4))
                               .child(gui::div().w(zpx(80)).h(zpx(6)).rounded(zpx(3)).bg(p.control_active))
                               .child(gui::div().w(zpx(56)).h(zpx(6)).rounded(zpx(3)).bg(p.control))));
  auto button = ui::button("show-welcome", std::nullopt, "Show again", ui::ButtonStyle::Outlined);
  button.on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    weak.update(app, [](AppSettingsPage&, gui::Context<AppSettingsPage>& c) {
      // The click does not open the tour itself. It emits a request from the page's context, and
      // showing the tour is up to whoever listens for page requests.
      c.emit(app::PageRequest(app::page_request::ShowOnboarding{}));
    });
  });
  auto control = gui::div().flex().flex_col().items_end().gap(zpx(8)).child(std::move(picture)).child(std::move(button));
  return settings::setting_row("First-run tour",
                               "Check this machine, name a workspace, pick the agent limit and the theme, and pair a phone",
                               AnyElement(std::move(control)), true);
}

// Mode and the welcome tour do not depend on the host's preferences, so they are drawn at once.
// The storage and tab name rows each wait for `page.prefs` and show a pending row until then.
std::vector<AnyElement> general(SectionContext& sc, Weak weak) {
  AppSettingsPage& page = sc.page;
  std::vector<AnyElement> out;
  static const std::vector<settings::Option<api::AppMode>> modes = {{api::AppMode::Dev, "Dev"}, {api::AppMode::Studio, "Studio"}};
  std::vector<AnyElement> mode_rows;
  // The current mode comes from the app's own state and not from `page.prefs`, which is why this
  // row needs no loading case and its group is marked as applying to this computer.
  mode_rows.push_back(settings::setting_row(
      "Interface mode",
      "Dev has terminals, worktrees and processes. Studio is for asking the AI and following along. Applies at once, on "
      "this computer only",
      settings::option_group<api::AppMode>(sc.cx.app(), "interface-mode", modes, state::app_mode::current(),
          pick<api::AppMode>(weak, [](AppSettingsPage& p, api::AppMode m, gui::Context<AppSettingsPage>& c) { p.set_interface_mode(m, c); })),
      true));
  out.push_back(group("Mode", "How this computer shows corvex", true, std::move(mode_rows), settings::Scope::Computer));

  std::vector<AnyElement> files;
  files.push_back(page.prefs ? storage_row(sc, weak) : pending_row(page.prefs_error, "storage", true));
  out.push_back(group("Files", "Where corvex keeps what it makes" + host_suffix(sc.host, true), false, std::move(files)));

  std::vector<AnyElement> tabs;
  tabs.push_back(page.prefs ? tab_names_row(sc, weak) : pending_row(page.prefs_error, "tab-names", true));
  out.push_back(group("Tabs", "How the tab bar, the sidebar and the canvas name tabs and split panes, on every device", false,
                      std::move(tabs)));

  std::vector<AnyElement> tour;
  tour.push_back(tour_row(weak));
  out.push_back(group("Welcome tour", "Set things up again, or show someone around", false, std::move(tour), settings::Scope::Computer));
  return out;
}

// ---- agents

AnyElement capacity_card(SectionContext& sc, Weak weak) {
  AppSettingsPage& page = sc.page;
  const api::Preferences& prefs = *page.prefs;
  const auto& p = ui::pal();
  // This number goes only into the sentence under the title. The fallback of 2 is used when the
  // host reports a limit but no default, a case agents() lets through.
  const std::uint32_t m = prefs.default_agent_limit.value_or(2);
  const std::string typed_text = page.limit_input.read(sc.cx).text();
  // The field's text is parsed on every build, with an upper bound derived from the capacity. Text
  // that gives no number leaves `typed` empty, which then also means no advice.
  std::optional<std::uint32_t> typed = parse_limit(typed_text, limit_max(page.capacity));
  std::optional<api::CapacityAdvice> note;
  if (page.capacity && typed) note = page.capacity->advice_for(*typed);
  // A number in the field wins over the saved limit. With 6 typed and 4 saved, `shown` is 6; with
  // unusable text it falls back to 4; with neither it is empty and the facts are left out.
  std::optional<std::uint32_t> shown = typed ? typed : prefs.agent_limit;

  auto title = gui::div().flex().flex_row().items_center().gap(zpx(6));
  title.child(gui::div().text_size(zpx(13)).line_height(zpx(16)).font_weight(gui::FontWeight::Medium).text_color(p.fg).child("Agents at once"));
  if (page.capacity)
    title.child(gui::div()
                    .id("limit-explanation")
                    .w(zpx(16))
                    .h(zpx(16))
                    .rounded(gui::px(9999))
                    .flex()
                    .items_center()
                    .justify_center()
                    .tooltip(ui::text_tooltip(gui::SharedString(capacity_explanation(*page.capacity)), gui::SharedString()))
                    .child(ui::icon("info", p.fg_faint, 14 * ui::zoom())));
  // As in a setting row, a card too narrow to leave the text a readable width puts the number box
  // and its button on a line of their own below it.
  auto text = gui::div().flex().flex_col().flex_1().min_w(zpx(160)).gap(zpx(3));
  text.child(std::move(title));
  text.child(gui::div().text_size(zpx(12)).line_height(zpx(15)).text_color(p.fg_subtle).child(gui::SharedString(
      "How many agents, top-level and sub-agents together, may run on this host at once. Until you choose, it is what "
      "this host can take (" + std::to_string(m) + ").")));
  // The unmeasured text appears only without advice, and advice needs both a capacity and a typed
  // number. Advice at the Normal level adds no line at all, so the card stays quiet for ordinary
  // limits.
  if (!note && page.capacity_unmeasured) {
    text.child(gui::div().id("limit-note").mt(zpx(6)).text_size(zpx(12)).line_height(zpx(15)).text_color(p.fg_subtle).child(
        "This host could not measure itself (an older server?), so there is no recommendation and the default is one for "
        "a low-end machine."));
  } else if (note && note->level != api::CapacityLevel::Normal) {
    text.child(gui::div()
                   .id("limit-note")
                   .mt(zpx(6))
                   .text_size(zpx(12))
                   .line_height(zpx(15))
                   .font_weight(gui::FontWeight::Medium)
                   .text_color(note->level == api::CapacityLevel::Danger ? p.danger : p.warning)
                   .child(gui::SharedString(note->text)));
  }
  // The facts need a capacity to describe and a limit to compare it with. If either is missing the
  // whole block is skipped, and the text above still stands by itself.
  if (page.capacity && shown) {
    const std::uint32_t s = page.capacity->suggested_limit;
    auto facts = gui::div().id("limit-facts").flex().flex_row().flex_wrap().gap(zpx(6));
    // A tile always has a border. An unmarked one gets it in its own background colour, so marking
    // the limiting fact changes the colour without shifting the layout.
    auto tile = [&](const std::string& label, const std::string& value, bool marked, const std::string& id) {
      return gui::div()
          .id(gui::SharedString(id))
          .flex()
          .flex_col()
          .gap(zpx(2))
          .rounded(zpx(6))
          .py(zpx(6))
          .px_(zpx(10))
          .bg(p.panel)
          .border_1()
          .border_color(marked ? p.line : p.panel)
          .child(gui::div().text_size(zpx(11)).line_height(zpx(14)).text_color(p.fg_subtle).child(gui::SharedString(label)))
          .child(gui::div().text_size(zpx(12)).line_height(zpx(15)).font_weight(gui::FontWeight::Medium).text_color(p.fg).child(gui::SharedString(value)));
    };
    int i = 0;
    // The running index keeps the ids distinct, giving limit-fact-0, limit-fact-1 and so on in the
    // order capacity_facts returns them. Reordering the facts therefore moves the ids to other
    // tiles.
    for (const CapacityFact& f : capacity_facts(*page.capacity))
      facts.child(tile(f.label, f.value, f.limiting, "limit-fact-" + std::to_string(i++)));
    facts.child(gui::div().flex().items_center().px_(zpx(2)).text_size(zpx(12)).text_color(p.fg_faint).child("\u2192"));
    facts.child(gui::div()
                    .id("limit-recommended-badge")
                    .flex()
                    .flex_col()
                    .gap(zpx(2))
                    .rounded(zpx(6))
                    .py(zpx(6))
                    .px_(zpx(10))
                    .bg(p.control_active)
                    .border_1()
                    .border_color(p.control_active)
                    .child(gui::div().text_size(zpx(11)).line_height(zpx(14)).text_color(p.fg_subtle).child("Recommended"))
                    .child(gui::div().text_size(zpx(12)).line_height(zpx(15)).font_weight(gui::FontWeight::Medium).text_color(p.fg).child(gui::SharedString(std::to_string(s)))));
    auto basis = gui::div().id("limit-basis").flex().flex_row().flex_wrap().text_size(zpx(12)).line_height(zpx(15)).text_color(p.fg_subtle);
    basis.child("about 1 core + 1 GB per agent \u00b7 ");
    // The comparison uses `shown`, so it follows typing. With a suggestion of 4, typing 4 reads
    // "using the recommended 4" and typing 6 reads "using your own 6 instead of 4".
    basis.child(gui::div().text_color(p.fg_muted).child(gui::SharedString(
        *shown == s ? "using the recommended " + std::to_string(s)
                    : "using your own " + std::to_string(*shown) + " instead of " + std::to_string(s))));
    text.child(gui::div().mt(rems(0.75f)).flex().flex_col().gap(zpx(6)).child(std::move(facts)).child(std::move(basis)));
  }

  auto control = gui::div().flex().flex_col().items_end().gap(rems(0.25f));
  // The field turns to its error look for two separate reasons: a limit error held by the page, or
  // advice at the Danger level for the typed number. The second is a warning only and adds no
  // error line below.
  const bool danger = page.limit_error || (note && note->level == api::CapacityLevel::Danger);
  control.child(field_box(page.limit_input, "limit-field", 72, danger, page.saving));
  // One of three things goes under the field. An error comes first; without a measured capacity a
  // custom limit can be reset to the default; with one, the link offers the measured suggestion
  // instead, and there is no plain reset.
  if (page.limit_error) {
    control.child(settings::error_line(*page.limit_error));
  } else if (!page.capacity) {
    if (prefs.custom_agent_limit)
      control.child(text_button("limit-default", "Use default", [weak](gui::Window&, gui::App& app) {
        weak.update(app, [](AppSettingsPage& pg, gui::Context<AppSettingsPage>& c) { pg.set_agent_limit(std::nullopt, c, true); });
      }));
  } else {
    const std::uint32_t s = page.capacity->suggested_limit;
    // The link is hidden only when the field holds exactly the suggested number. An empty or
    // unusable field still gets it, because `typed` is then absent. With a suggestion of 4, it
    // shows for 6 and for blank text but not for 4.
    if (!(typed && *typed == s))
      control.child(text_button("limit-recommended", "Use recommended (" + std::to_string(s) + ")", [weak, s](gui::Window&, gui::App& app) {
        weak.update(app, [s](AppSettingsPage& pg, gui::Context<AppSettingsPage>& c) { pg.set_agent_limit(s, c, true); });
      }));
  }
  // A search jump to "Agents at once" lights the card up like any settings row.
  auto container = settings::with_search_highlight("Agents at once", gui::div().id("limit-card").flex().flex_col());
  return container.child(gui::div()
      .id("limit-row")
      .min_h(zpx(66))
      .py(rems(1))
      .flex()
      .flex_row()
      .flex_wrap()
      .items_center()
      .justify_between()
      .gap(rems(1))
      .child(std::move(text))
      .child(gui::div().flex_none().max_w(gui::relative(1)).flex().items_center().justify_end().gap(rems(0.5f)).child(std::move(control))));
}

// Both groups tell three cases apart: preferences not loaded, loaded but without this setting, and
// loaded with it. The order matters, since the later tests dereference `page.prefs`.
std::vector<AnyElement> agents(SectionContext& sc, Weak weak) {
  AppSettingsPage& page = sc.page;
  std::vector<AnyElement> out;
  std::vector<AnyElement> launching;
  if (!page.prefs) {
    launching.push_back(pending_row(page.prefs_error, "launcher", true));
  } else if (!page.prefs->agent_launcher) {
    launching.push_back(settings::setting_row("Launch agents", "This host starts agents its own way (an older server)", std::nullopt, true));
  } else {
    // The stored launcher is reduced to a bool, true meaning direct. The description, the
    // highlighted chip and the value passed to set_agent_launcher all use that sense, so they must
    // be changed together.
    bool direct = page.prefs->launches_directly();
    static const std::vector<settings::Option<bool>> options = {{true, "Directly"}, {false, "Through seats"}};
    launching.push_back(settings::setting_row(
        "Launch agents",
        direct ? "As the agent's own command (claude), on its default account. Applies to agents started from now on"
               : "Through seats (seats run), to keep several accounts of a tool signed in. Needs seats on the host",
        settings::option_group<bool>(sc.cx.app(), "agent-launcher", options, direct,
                                     pick<bool>(weak, [](AppSettingsPage& p, bool d, gui::Context<AppSettingsPage>& c) { p.set_agent_launcher(d, c); })),
        true));
  }
  out.push_back(group("Launching", "How new agents start" + host_suffix(sc.host, false), true, std::move(launching)));

  std::vector<AnyElement> capacity;
  if (!page.prefs) capacity.push_back(pending_row(page.prefs_error, "limit", true));
  else if (!page.prefs->agent_limit && !page.prefs->default_agent_limit)
    capacity.push_back(settings::setting_row("Agents at once", "This host has no agent limit yet (an older server)", std::nullopt, true));
  else capacity.push_back(capacity_card(sc, weak));
  out.push_back(group("Capacity", "How much this host runs at once, so it stays responsive", false, std::move(capacity)));
  return out;
}

// ---- providers

AnyElement default_agent_row(SectionContext& sc, Weak weak) {
  AppSettingsPage& page = sc.page;
  const api::Preferences& prefs = *page.prefs;
  std::string description = prefs.custom_agent_default
                                ? "Chosen here. The host's own is " + prefs.host_agent_default.value_or("") +
                                      ". Applies to agents started from now on"
                                : "The host's own (CORVEX_SEAT). Applies to agents started from now on";
  auto pills = gui::div().id("agent-default-choices").flex().flex_row().flex_wrap().justify_end().gap(rems(0.25f)).max_w(zpx(360));
  // Until the options arrive the row keeps its title and description with an empty pill box, so
  // the settings around it stay usable while they load.
  if (page.agent_options) {
    const std::string current = prefs.agent_default.value_or("");
    for (const AgentChoice& choice : default_agent_choices(*page.agent_options)) {
      // The match is on the key and not on the label. Without a stored default `current` is the
      // empty string, so no pill with a non-empty key is marked.
      bool is_current = choice.key == current;
      auto pill = ui::rect_button(gui::SharedString("agent-default-" + choice.key), std::nullopt, choice.label,
                                  is_current ? ui::ButtonStyle::Selected : ui::ButtonStyle::Outlined);
      // The selected pill gets no click handler, so choosing the current agent again does nothing.
      // The others copy the key, because `choice` is gone once the loop has moved on.
      if (!is_current)
        pill.on_click([weak, key = choice.key](const gui::ClickEvent&, gui::Window&, gui::App& app) {
          weak.update(app, [&](AppSettingsPage& p, gui::Context<AppSettingsPage>& c) { p.set_agent_default(key, c); });
        });
      // The chosen pill stays a tab stop: the focus that chose it stays on it.
      pills.child(ui::tab_stop(std::move(pill)));
    }
  }
  // The last-row flag is false because providers() always puts the "Ask which agent" row right
  // after this one.
  return settings::setting_row("Default agent", description, AnyElement(std::move(pills)), false);
}

// The two groups load independently: the default needs the preferences, while the provider list
// has its own value and its own error. A failure in one leaves the other usable.
std::vector<AnyElement> providers(SectionContext& sc, Weak weak) {
  AppSettingsPage& page = sc.page;
  std::vector<AnyElement> out;
  std::vector<AnyElement> defaults;
  if (!page.prefs) {
    defaults.push_back(pending_row(page.prefs_error, "agent-default", true));
  } else if (!page.prefs->host_agent_default && !page.prefs->agent_default) {
    defaults.push_back(settings::setting_row("Default agent", "This host keeps its own default agent (an older server)", std::nullopt, true));
  } else {
    defaults.push_back(default_agent_row(sc, weak));
    defaults.push_back(settings::setting_row(
        "Ask which agent when starting one",
        "On this computer, + and New agent first show the providers, the default one picked: Enter starts it. Off starts "
        "the default at once",
        settings::option_group<bool>(sc.cx.app(), "agent-ask", off_on(), page.ask_agent,
                                     pick<bool>(weak, [](AppSettingsPage& p, bool on, gui::Context<AppSettingsPage>& c) { p.set_ask_agent(on, c); })),
        true));
  }
  out.push_back(group("Default", "The agent new agents start on when you do not pick one: the + button, Home and corvex agent new",
                      true, std::move(defaults)));

  std::vector<AnyElement> list;
  // The error is tested before the list, so when both are present the error row is shown and the
  // list is not.
  if (page.providers_error) {
    list.push_back(settings::setting_row("Not loaded", *page.providers_error, std::nullopt, true));
  } else if (!page.providers) {
    list.push_back(settings::loading_row("providers", 64 * ui::zoom(), 26 * ui::zoom(), false));
    list.push_back(settings::loading_row("providers-2", 64 * ui::zoom(), 26 * ui::zoom(), true));
  } else {
    // While the preferences are still missing this is false, so the provider rows are drawn as for
    // a direct launch and change once the launcher is known.
    const bool seats_launcher = page.prefs && !page.prefs->launches_directly();
    for (std::size_t i = 0; i < page.providers->size(); ++i)
      list.push_back(provider_row(page, (*page.providers)[i], seats_launcher, i + 1 == page.providers->size(), weak));
  }
  out.push_back(group("Providers",
                      "The agent CLIs corvex can start, installed first. Click one for its version, what corvex gets from it "
                      "and its models",
                      false, std::move(list)));
  return out;
}

std::vector<AnyElement> corvex_section(SectionContext& sc, Weak weak) {
  AppSettingsPage& page = sc.page;
  std::vector<AnyElement> rows;
  if (!page.prefs) {
    rows.push_back(pending_row(page.prefs_error, "corvex-first", true));
  } else {
    const api::Preferences& prefs = *page.prefs;
    // Only the presence of the setting is tested here. It decides whether a second row follows,
    // and so whether the first row is the last one in the card.
    const bool stop_jobs = prefs.agent_stop_jobs.has_value();
    // This too tests presence and not the value: a stored false still has a value and gets its
    // chips with "Off" chosen. The plain text is for a host that sends no such setting.
    if (!prefs.agent_corvex_first) {
      rows.push_back(settings::setting_row("Prefer corvex's features",
                                           "This host does not tell its agents about corvex yet (an older server)",
                                           std::nullopt, !stop_jobs));
    } else {
      const std::string description =
          "Agents open corvex tabs, worktrees and terminals instead of background sub-agents or their tool's own folders, "
          "unless you ask otherwise. Applies to agents started from now on.";
      auto choice = settings::option_group<bool>(sc.cx.app(), "agent-corvex-first", off_on(), *prefs.agent_corvex_first,
          pick<bool>(weak, [](AppSettingsPage& p, bool on, gui::Context<AppSettingsPage>& c) { p.set_corvex_first(on, c); }));
      AnyElement row;
      // The guidance text is optional. With it the title gets an info icon whose tooltip shows
      // that text; without it an ordinary row is used, so no icon with an empty tooltip appears.
      if (prefs.corvex_first_guidance) {
        auto mark = gui::div()
                        .id("corvex-first-guidance")
                        .w(zpx(16))
                        .h(zpx(16))
                        .flex_none()
                        .flex()
                        .items_center()
                        .justify_center()
                        .tooltip(ui::text_tooltip(gui::SharedString(*prefs.corvex_first_guidance), gui::SharedString()))
                        .child(ui::icon("info", ui::pal().fg_faint, 14 * ui::zoom()));
        row = settings::marked_setting_row("Prefer corvex's features", AnyElement(std::move(mark)), description, std::move(choice),
                                           !stop_jobs);
      } else {
        row = settings::setting_row("Prefer corvex's features", description, std::move(choice), !stop_jobs);
      }
      rows.push_back(std::move(row));
    }
    // This row depends only on its own setting, so it can follow either form of the row above. It
    // is the last one whenever it is present, matching the `!stop_jobs` passed earlier.
    if (stop_jobs)
      rows.push_back(settings::setting_row(
          "Stop what a closed agent left running",
          "Closing an agent always ends the agent. This also ends the dev servers and background jobs it started.",
          settings::option_group<bool>(sc.cx.app(), "agent-stop-jobs", off_on(), *prefs.agent_stop_jobs,
                                       pick<bool>(weak, [](AppSettingsPage& p, bool on, gui::Context<AppSettingsPage>& c) { p.set_stop_jobs(on, c); })),
          true));
  }
  std::vector<AnyElement> out;
  out.push_back(group("Agents", "How agents launched" + host_suffix(sc.host, true) + " work with corvex", true, std::move(rows)));
  return out;
}

// ---- optimisation

// The status of an optimisation tool as the host found it, with its "Check again".
AnyElement tool_status(const std::string& id, const std::string& title, const StatusTexts& texts,
                       const std::vector<std::string>& commands, bool rechecking, Weak weak) {
  // The button asks the page to recheck its optimisations as a whole and not this tool alone. The
  // cards share one `rechecking` flag for the same reason, so they show the busy state together.
  return settings::tool_check_card(rechecking, id, texts.tone, title, texts.description, texts.hint, commands, texts.badge,
                                   [weak](gui::Window&, gui::App& app) {
                                     weak.update(app, [](AppSettingsPage& pg, gui::Context<AppSettingsPage>& c) { pg.recheck_optimizations(c); });
                                   });
}

// Fills three row lists side by side and wraps them in groups at the end, so the groups appear in
// the same order in every case. A tool's saved setting and its status on the host are separate:
// the setting is shown as soon as the preferences are there, even if the check is still running or
// has failed.
std::vector<AnyElement> optimization(SectionContext& sc, Weak weak) {
  AppSettingsPage& page = sc.page;
  std::vector<AnyElement> out;
  std::vector<AnyElement> memory, input, output;
  if (!page.prefs) {
    memory.push_back(pending_row(page.prefs_error, "memory", true));
    input.push_back(pending_row(page.prefs_error, "rtk", true));
    output.push_back(pending_row(page.prefs_error, "caveman", true));
  } else {
    const api::Preferences& prefs = *page.prefs;
    if (!prefs.agent_memory) {
      memory.push_back(settings::setting_row("Memory", "This host has no memory setting yet (an older server)", std::nullopt, true));
    } else {
      memory.push_back(settings::setting_row(
          "Memory (ai-memory)",
          "Long-term memory shared across agents, seats and sessions. Saved for when agents launch through ai-memory, which "
          "comes next. Agents start as before for now",
          settings::option_group<bool>(sc.cx.app(), "agent-memory", off_on(), *prefs.agent_memory,
                                       pick<bool>(weak, [](AppSettingsPage& p, bool on, gui::Context<AppSettingsPage>& c) { p.set_agent_memory(on, c); })),
          false));
      // The memory tool has its own status value, apart from `page.optimizations`. Without it the
      // row says either that the check failed or that it is still running, depending on
      // `optimizations_failed`.
      if (page.memory_status)
        memory.push_back(tool_status("memory", "ai-memory", memory_status_texts(*page.memory_status), page.memory_status->commands,
                                     page.rechecking, weak));
      else
        memory.push_back(settings::setting_row(
            "ai-memory", page.optimizations_failed ? "This host could not check for ai-memory" : "Checking\u2026", std::nullopt, true));
    }
    // The two settings are taken as a pair. If the host lacks either one, both groups show the
    // plain text, and the code below may rely on both being there.
    if (!prefs.agent_rtk || !prefs.agent_caveman.has_value()) {
      input.push_back(settings::setting_row("Optimization", "This host has no optimization settings yet (an older server)", std::nullopt, true));
      output.push_back(settings::setting_row("Optimization", "This host has no optimization settings yet (an older server)", std::nullopt, true));
    } else {
      const bool status_known = page.optimizations.has_value();
      // An unknown status counts as installed, so the On/Off choice stays in place during the
      // check. "Not installed" replaces it only once the host has reported that rtk is missing.
      const bool installed = !status_known || page.optimizations->rtk.installed();
      AnyElement rtk_control = installed
                                   ? settings::option_group<bool>(sc.cx.app(), "agent-rtk", off_on(), prefs.rtk_on("claude"),
                                                                  pick<bool>(weak, [](AppSettingsPage& p, bool on, gui::Context<AppSettingsPage>& c) { p.set_rtk(on, c); }))
                                   : plain_text("Not installed", ui::pal().fg_faint);
      input.push_back(settings::setting_row(
          "RTK, input tokens",
          "Rewrites the agent's shell commands (ls, tree, git, gh, file reads\u2026) through rtk, which filters and summarises "
          "their output before it reaches the model. On by default when installed; applies to Claude Code, wired into each "
          "launch",
          std::move(rtk_control), false));
      if (status_known)
        input.push_back(tool_status("rtk", "rtk", rtk_status_texts(page.optimizations->rtk), page.optimizations->rtk.commands,
                                    page.rechecking, weak));
      else
        input.push_back(settings::setting_row(
            "rtk", !page.optimizations_failed && !page.memory_status ? "Checking\u2026" : "This host could not check for rtk",
            std::nullopt, true));
      // Here nullopt is a real choice, "Off", and not a missing value, so the option type is an
      // optional string. caveman_choice has to return the same strings for a chip to be
      // highlighted.
      static const std::vector<settings::Option<std::optional<std::string>>> levels = {
          {std::nullopt, "Off"}, {std::string("caveman"), "Caveman"}, {std::string("ultracave"), "Ultracave"}};
      output.push_back(settings::setting_row(
          "Caveman mode, output tokens",
          "Terse answers: no filler, no restating, short sentences; code, commands and errors verbatim. Off by default. "
          "Ultracave cuts to fragments. An agent can be started with its own choice from the composer",
          settings::option_group<std::optional<std::string>>(sc.cx.app(), "agent-caveman", levels, caveman_choice(prefs),
              pick<std::optional<std::string>>(weak, [](AppSettingsPage& p, std::optional<std::string> level, gui::Context<AppSettingsPage>& c) {
                p.set_caveman(std::move(level), c);
              })),
          !status_known));
      // What caveman mode appends comes with the host; its source is named once the host says it.
      if (status_known) {
        const api::CavemanSource& src = page.optimizations->caveman.source;
        // The address comes from the hub: only a web page is offered for the browser.
        AnyElement upstream;
        if (src.url.starts_with("https://") || src.url.starts_with("http://"))
          upstream = AnyElement(ui::tab_stop(gui::div()
                                                 .id("caveman-upstream")
                                                 .text_size(zpx(12))
                                                 .text_color(ui::pal().fg_subtle)
                                                 .cursor_pointer()
                                                 .hover([](gui::StyleRefinement& st) { st.text_color(ui::pal().fg); })
                                                 .on_click([url = src.url](const gui::ClickEvent&, gui::Window&, gui::App& app) { app.platform().open_url(url); })
                                                 .child("Upstream")));
        // A host may name no source at all: then the sentence goes without its blanks.
        std::string appended = src.project.empty()
                                   ? std::string("Appended to each agent's instructions at launch. Nothing to install.")
                                   : "The instructions of " + src.project + " " + src.version + " (" + src.license +
                                         "), appended to each agent's instructions at launch. Nothing to install.";
        output.push_back(settings::status_row(settings::StatusTone::Blue, "Bundled with corvex", appended, std::move(upstream), true));
      }
    }
  }
  out.push_back(group("Memory", "Long-term memory shared across agents, seats and sessions, optional" + host_suffix(sc.host, false), true,
                      std::move(memory)));
  out.push_back(group("Input tokens", "Less command output reaching the model", false, std::move(input)));
  out.push_back(group("Output tokens", "Shorter answers from the model", false, std::move(output)));
  return out;
}

// ---- appearance

AnyElement zoom_button(const std::string& id, const std::string& label, bool enabled, const std::string& command) {
  auto b = ui::rect_button(gui::SharedString(id), std::nullopt, label, ui::ButtonStyle::Outlined);
  // A disabled button returns before the click handler and the tab stop are added, so neither
  // mouse nor keyboard can trigger it. The empty hover style keeps it from looking active under
  // the pointer.
  if (!enabled) return b.text_color(ui::pal().fg_faint).cursor_default().hover([](gui::StyleRefinement&) {});
  // The zoom is not changed here. The button sends a named command through the window, so the name
  // must match a command that the receiving side knows.
  b.on_click([command](const gui::ClickEvent&, gui::Window& w, gui::App&) { w.dispatch_action(corvex::RunCommand(command)); });
  return ui::tab_stop(std::move(b));
}

std::vector<AnyElement> appearance(SectionContext& sc, Weak weak) {
  AppSettingsPage& page = sc.page;
  std::vector<AnyElement> out;
  using K = theme::ThemeMode::Kind;
  // Theme cards report a mode and not an option value, so this handler stands in for pick(). It
  // has no test for the current choice: clicking the selected card calls set_theme_mode again.
  PickTheme pick = [weak](theme::ThemeMode mode, gui::Window&, gui::App& app) {
    weak.update(app, [&](AppSettingsPage& p, gui::Context<AppSettingsPage>& c) { p.set_theme_mode(mode, c); });
  };
  auto cards = theme_card_grid(page.theme, basic_theme_choices(), 3, pick);
  auto more = gui::div().flex().flex_row().items_center().justify_end().gap(zpx(6)).mt(zpx(10)).text_size(zpx(12));
  // For a custom or named theme its name is written before the link. The other kinds add neither
  // the name nor the dot.
  if (page.theme.mode.kind == K::Custom || page.theme.mode.kind == K::Named) {
    const theme::GalleryTheme* t = page.theme.mode.kind == K::Named ? theme::gallery_theme(page.theme.mode.index) : nullptr;
    // A named theme is looked up by index, and the lookup may give null. The label then reads
    // "System", so the pointer is never dereferenced without a test.
    std::string name = page.theme.mode.kind == K::Custom ? "Custom" : t ? t->label : "System";
    more.child(gui::div().id("appearance-theme-name").font_weight(gui::FontWeight::Medium).text_color(ui::pal().fg_muted).truncate()
                   .child(gui::SharedString(name)));
    more.child(gui::div().text_color(ui::pal().fg_faint).child("\u00b7"));
  }
  auto all_themes = gui::div()
                        .id("appearance-all-themes")
                        .flex_none()
                        .text_color(ui::pal().fg_faint)
                        .cursor_pointer()
                        .hover([](gui::StyleRefinement& st) { st.text_color(ui::pal().fg); })
                        .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                          weak.update(app, [](AppSettingsPage&, gui::Context<AppSettingsPage>& c) {
                            c.emit(app::PageRequest(app::page_request::Open{state::page::AppSettings{AppSettingsSection::Themes}}));
                          });
                        })
                        .child("View all themes");
  // The context menu is given the same target as the click, the Themes section as a saved page. If
  // the link is ever pointed elsewhere, both targets have to change.
  more.child(menu::with_context_menu(sc.cx.app(), "appearance-all-themes", ui::tab_stop(std::move(all_themes)),
                                     state::SavedPage::from_page(state::page::AppSettings{AppSettingsSection::Themes}),
                                     "View all themes"));
  std::vector<AnyElement> theme_rows;
  theme_rows.push_back(gui::div().id("theme-choice").py(rems(1)).flex().flex_col().child(std::move(cards)).child(std::move(more)));
  out.push_back(group("Theme", "The app's colors on this computer. System follows your computer's light or dark mode", true,
                      std::move(theme_rows)));

  const std::uint32_t zoom = state::zoom::current();
  auto zoom_control = gui::div().flex().flex_row().items_center().gap(zpx(6));
  // The limits match the text of the row, 50 to 150. At 50 zooming out is disabled and at 51 it is
  // enabled; at 149 zooming in still works and at 150 it does not.
  zoom_control.child(zoom_button("zoom-out", "\u2212", zoom >= 51, "view.zoom-out"));
  zoom_control.child(gui::div().id("zoom-value").w(zpx(48)).flex().justify_center().text_size(zpx(13)).text_color(ui::pal().fg).child(
      gui::SharedString(std::to_string(zoom) + "%")));
  zoom_control.child(zoom_button("zoom-in", "+", zoom < 150, "view.zoom-in"));
  // The reset button exists only away from 100, so it is left out and not merely disabled at the
  // default size.
  if (zoom != 100) zoom_control.child(zoom_button("zoom-reset", "Reset", true, "view.zoom-reset"));
  std::vector<AnyElement> zoom_rows;
  zoom_rows.push_back(settings::setting_row("Zoom", "From 50% to 150%; 100% is the default", AnyElement(std::move(zoom_control)), true));
  out.push_back(group("Interface zoom",
                      "The size of everything in this window. Ctrl+= and Ctrl+- step it; a focused terminal zooms its own "
                      "font instead",
                      false, std::move(zoom_rows)));
  return out;
}

// Unlike the other builders this one returns bare blocks with their own margins and padding
// instead of titled groups: the search field, the gallery and, when there is one, the custom theme
// card.
std::vector<AnyElement> themes_page(SectionContext& sc, Weak weak) {
  AppSettingsPage& page = sc.page;
  PickTheme pick = [weak](theme::ThemeMode mode, gui::Window&, gui::App& app) {
    weak.update(app, [&](AppSettingsPage& p, gui::Context<AppSettingsPage>& c) { p.set_theme_mode(mode, c); });
  };
  // The search text and the column count are read afresh on each build, so the gallery follows
  // typing and window resizing only as far as those cause the page to be built again.
  const std::string query = page.theme_search.read(sc.cx).text();
  const std::size_t columns = gallery_columns(sc.window.viewport_size().width.value);
  std::vector<AnyElement> out;
  // 288 px, or its row when the window is narrower.
  out.push_back(gui::div().mt(rems(2)).mb(rems(1.5f)).px_(rems(1)).flex().child(
      gui::div().id("theme-search").w(zpx(288)).max_w(gui::relative(1)).min_w(gui::px(0)).child(ui::search_field(page.theme_search).w_full())));
  out.push_back(gui::div().px_(rems(1)).flex().flex_col().child(theme_gallery(page.theme, query, columns, pick)));
  // The card is optional, and nothing is added when it is absent, so the gallery is then the last
  // block.
  if (std::optional<AnyElement> card = custom_theme_card(page, sc.cx)) out.push_back(std::move(*card));
  return out;
}

}  // namespace

// Stands in for a row whose preferences are not there. An error gives a readable row, otherwise a
// loading placeholder is shown. The id names only the placeholder: "storage" gives the wrapper
// "storage-pending". Callers use a different id per row so that several placeholders can share a
// page.
gui::AnyElement pending_row(const std::optional<std::string>& prefs_error, const std::string& id, bool last) {
  if (prefs_error) return settings::setting_row("Not loaded", *prefs_error, std::nullopt, last);
  return gui::div().id(gui::SharedString(id + "-pending")).flex().flex_col().child(
      settings::loading_row(id, 120 * ui::zoom(), 26 * ui::zoom(), last));
}

// Draws one tab label from plain values, with no access to the page, so it can show samples as
// well as real tabs. Tool, state and title may each be missing and are handled separately; the
// number is required because the label may have to fall back on it.
gui::AnyElement tab_name_chip(const std::optional<std::string>& tool, std::optional<std::uint8_t> state, std::uint32_t number,
                              const std::optional<std::string>& title, api::TabNaming naming, bool active, const std::string& id) {
  const auto& p = ui::pal();
  const float z = ui::zoom();
  AnyElement icon = tool ? ui::tool_logo(*tool, 14 * z) : AnyElement(ui::icon("terminal", active ? p.fg : p.fg_subtle, 14 * z));
  // The dot is laid over the icon, with the colour behind it passed along. That colour has to
  // match what the chip is drawn with: its own fill when active, and the panel colour when it has
  // none.
  if (state) icon = ui::badged_icon(std::move(icon), ui::status_dot(*state, 9 * z), active ? p.control_active : p.panel);
  // The choice between name and number is made in tab_chip_label. This function just draws what
  // comes back: the text always, and a separate faint number only if one is given.
  TabChipLabel label = tab_chip_label(naming, number, title);
  auto chip = gui::div()
                  .id(gui::SharedString(id))
                  .flex()
                  .flex_none()
                  .flex_row()
                  .items_center()
                  .h(zpx(28))
                  .px_(zpx(10))
                  .gap(zpx(6))
                  .rounded(zpx(6))
                  .text_size(zpx(12))
                  .font_weight(gui::FontWeight::Medium)
                  .text_color(active ? p.fg : p.fg_subtle);
  if (active) chip.bg(p.control_active);
  chip.child(std::move(icon));
  if (label.number) chip.child(gui::div().text_color(p.fg_faint).child(gui::SharedString(*label.number)));
  chip.child(gui::SharedString(label.text));
  return chip;
}

// Entry point for building a section. The weak handle is made once here and copied into the
// handlers, so that a click finds the page again without the elements owning it.
std::vector<gui::AnyElement> section_groups(AppSettingsSection section, SectionContext& sc) {
  Weak weak = sc.cx.weak_entity();
  switch (section) {
    case AppSettingsSection::General: return general(sc, weak);
    case AppSettingsSection::Agents: return agents(sc, weak);
    case AppSettingsSection::Providers: return providers(sc, weak);
    case AppSettingsSection::Corvex: return corvex_section(sc, weak);
    case AppSettingsSection::Optimization: return optimization(sc, weak);
    case AppSettingsSection::Appearance: return appearance(sc, weak);
    case AppSettingsSection::Themes: return themes_page(sc, weak);
    case AppSettingsSection::Updates: {
      std::vector<AnyElement> out;
      // The updates content is rendered by the page itself and only placed in a card here, which
      // is why this case needs the window from the context and not the weak handle.
      out.push_back(gui::div().id("updates-section").flex().flex_col().mt(rems(2)).child(settings::card(sc.page.render_updates(sc.window, sc.cx))));
      return out;
    }
    // A section without a builder gives an empty list, so a newly added enum value shows a blank
    // section until it gets its own case above.
    default: return {};
  }
}

}  // namespace app_settings
